/*
 * Registry keys and values are read from and written to a hive held as the lines of a Wine-style
 * registry text file, which is edited line by line so that untouched text keeps its form. Reads
 * take the hive from reg_hive_load. Writes run a lambda through reg_hive_change that edits the
 * hive and returns Error::none, REG_HIVE_UNCHANGED or an error. A key is found by splitting its
 * path into parts and walking child nodes down from node 0, the root. Names arrive as ANSI and are
 * turned into UTF-8 first. Failures set the last error with a message, and successful reads clear
 * it.
 */
#include "os/registry.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "os/code_page.h"
#include "os/registry_file.h"
#include "os/registry_hive.h"

namespace os {
namespace {

// Any hive other than local_machine is named as the current user's.
std::string_view hive_name(Hive hive) {
  return hive == Hive::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// For messages: local_machine with "Software\\Wine" gives "HKEY_LOCAL_MACHINE\\Software\\Wine",
// and an empty path gives only the hive name.
std::string key_text(Hive hive, std::string_view path) {
  std::string text(hive_name(hive));
  if (!path.empty()) {
    text += '\\';
    text += path;
  }
  return text;
}

// Returns the error it records so that callers can write `return fail(...)`.
Error fail(Error error, std::string_view text) {
  set_last_error(error, Errno::none, text);
  return error;
}

Error succeed() {
  clear_last_error();
  return Error::none;
}

// The result holds views into key.path and subkey, so both must outlive it.
std::vector<std::string_view> full_path(const RegKey& key, std::string_view subkey) {
  std::vector<std::string_view> parts = regfile_split_path(key.path);
  for (std::string_view part : regfile_split_path(subkey))
    parts.push_back(part);
  return parts;
}

// Walks as far as the path exists; `depth` tells how many parts matched.
std::size_t walk(const RegHive& state, const std::vector<std::string_view>& parts, std::size_t& depth) {
  // When the first part is already missing, depth stays 0 and the root is returned, so callers
  // must compare depth with parts.size().
  std::size_t node = 0;
  for (depth = 0; depth < parts.size(); ++depth) {
    std::optional<std::size_t> child = reg_hive_child(state, node, parts[depth]);
    if (!child)
      break;
    node = *child;
  }
  return node;
}

// The key's path as stored, followed by the given spelling of the parts
// that do not exist yet.
std::string spelled_path(const RegHive& state, const std::vector<std::string_view>& parts) {
  std::string path;
  std::size_t node = 0;
  for (std::string_view part : parts) {
    // Once a part is missing, SIZE_MAX stops any deeper lookup. Parts that exist take their stored
    // name and the rest keep the caller's spelling: if the first part finds a node stored as
    // "Software" and the second finds nothing, the result is "Software\\" plus the second part as
    // given.
    std::optional<std::size_t> child = node == SIZE_MAX ? std::nullopt : reg_hive_child(state, node, part);
    node = child ? *child : SIZE_MAX;
    if (!path.empty())
      path += '\\';
    path += child ? std::string_view(state.nodes[*child].name) : part;
  }
  return path;
}

// An empty parts vector finds the root, node 0.
std::optional<std::size_t> find_key(const RegHive& state, const std::vector<std::string_view>& parts) {
  std::size_t depth = 0;
  std::size_t node = walk(state, parts, depth);
  if (depth != parts.size())
    return std::nullopt;
  return node;
}

Error missing_key(Hive hive, std::string_view path) {
  return fail(Error::file_not_found, "The registry key " + key_text(hive, path) + " does not exist.");
}

// A value line's position: an index into file.blocks and an index into that block's lines.
struct ValueAt {
  std::size_t block;
  std::size_t line;
};

// Every line of the key that sets `name`; the last one is the one in force,
// as for Wine, which reads the file from top to bottom.
std::vector<ValueAt> find_values(const RegHive& state, std::size_t node, std::string_view name) {
  std::vector<ValueAt> found;
  // A key may own several blocks, and each is scanned in the order nodes[node].blocks lists them.
  for (std::size_t block : state.nodes[node].blocks) {
    const std::vector<RegLine>& lines = state.file.blocks[block].lines;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == RegLineKind::value && reg_same_name(lines[i].value.name, name))
        found.push_back({block, i});
  }
  return found;
}

// An empty line and a line of only blanks and line ends both count as blank.
bool is_blank_line(const RegFile& file, const RegLine& line) {
  return line.kind == RegLineKind::other &&
         regfile_raw(file, line).find_first_not_of(" \t\r\n") == std::string::npos;
}

// Before the first key block, new lines go into the prelude.
std::vector<RegLine>& last_lines(RegFile& file) {
  return file.blocks.empty() ? file.prelude : file.blocks.back().lines;
}

// Gives the line a line feed when it is the file's last and had none.
void end_with_newline(const RegFile& file, RegLine& line) {
  // The line is rebuilt through regfile_line so its raw text and its parsed value stay together.
  std::string_view raw = regfile_raw(file, line);
  if (!raw.empty() && raw.back() != '\n')
    line = regfile_line(line.kind, std::string(raw) + "\n", line.value);
}

// Appends "[path] <now>" and "#time=" as a new block, set off by blank
// lines as Wine sets off its keys; returns the key's node.
std::size_t append_block(RegHive& state, std::string_view path) {
  // The file's last line first gets a line feed, then at most one blank line is added, so blocks
  // stay one blank line apart.
  std::vector<RegLine>& tail = last_lines(state.file);
  if (!tail.empty())
    end_with_newline(state.file, tail.back());
  if (tail.empty() || !is_blank_line(state.file, tail.back()))
    tail.push_back(regfile_line(RegLineKind::other, "\n"));
  std::string header = regfile_format_key(path, static_cast<std::int64_t>(std::time(nullptr)));
  // split is the index just past the first line feed, dividing the key line from the line that
  // follows it.
  std::size_t split = header.find('\n') + 1;
  RegBlock block;
  block.path = std::string(path);
  block.lines.push_back(regfile_line(RegLineKind::key, header.substr(0, split)));
  block.lines.push_back(regfile_line(RegLineKind::option, header.substr(split)));
  // The block ends with its own blank line, which insert_value later steps over.
  block.lines.push_back(regfile_line(RegLineKind::other, "\n"));
  state.file.blocks.push_back(std::move(block));
  // The new block is indexed at once, and its key's node is returned.
  return reg_hive_index_block(state, state.file.blocks.size() - 1);
}

// The key's path as stored, parents first.
std::string node_path(const RegHive& state, std::size_t node) {
  // Climbs parent links up to the root and then reverses them. The root's own name never enters
  // the path.
  std::vector<std::size_t> chain;
  for (; node != 0; node = state.nodes[node].parent)
    chain.push_back(node);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty())
      path += '\\';
    path += state.nodes[*it].name;
  }
  return path;
}

// Adds a value line after the last key, option or value line of the key's
// last block, so that it stays inside the block and before its blank lines.
// A key that so far only stood in other keys' paths gets its own block.
void insert_value(RegHive& state, std::size_t node, const RegValue& value) {
  // A key that so far only stood in other keys' paths has no block; one is appended, with its path
  // rebuilt from stored names.
  if (state.nodes[node].blocks.empty())
    append_block(state, node_path(state, node));
  std::vector<RegLine>& lines = state.file.blocks[state.nodes[node].blocks.back()].lines;
  std::size_t at = lines.size();
  // Steps back over trailing other lines. at stays above 1, so the value always lands after the
  // key line at index 0.
  while (at > 1 && lines[at - 1].kind == RegLineKind::other)
    --at;
  // The line before the insertion point gets a line feed so the new value starts on its own line.
  end_with_newline(state.file, lines[at - 1]);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
               regfile_line(RegLineKind::value, regfile_format_value(value), value));
}

} // namespace

// On success out.path takes the stored spelling of each part. A missing key yields file_not_found,
// naming the path as far as it was found plus the rest as given.
Error reg_open_key(const RegKey& parent, std::string_view ansi_subkey, RegKey& out) {
  RegHive* state = reg_hive_load(parent.hive);
  if (state == nullptr)
    return last_error();
  const std::string subkey = utf8_from_ansi(ansi_subkey);
  std::vector<std::string_view> parts = full_path(parent, subkey);
  if (!find_key(*state, parts))
    return missing_key(parent.hive, spelled_path(*state, parts));
  out = RegKey{parent.hive, spelled_path(*state, parts)};
  return succeed();
}

// The first lookup answers an existing key without a write.
Error reg_create_key(const RegKey& parent, std::string_view ansi_subkey, RegKey& out, bool& created) {
  RegHive* state = reg_hive_load(parent.hive);
  if (state == nullptr)
    return last_error();
  const std::string subkey = utf8_from_ansi(ansi_subkey);
  std::vector<std::string_view> parts = full_path(parent, subkey);
  if (find_key(*state, parts)) {
    out = RegKey{parent.hive, spelled_path(*state, parts)};
    created = false;
    return succeed();
  }
  // made and path are set inside the lambda and read after it. If the key exists by the time the
  // lambda runs, REG_HIVE_UNCHANGED leaves made false, so created reports false.
  bool made = false;
  std::string path;
  Error error = reg_hive_change(parent.hive, [&](RegHive& hive) {
    path = spelled_path(hive, parts);
    if (find_key(hive, parts))
      return REG_HIVE_UNCHANGED;
    // The one block of the new key makes its missing parents too, as Wine
    // reads a key's path.
    append_block(hive, path);
    made = true;
    return Error::none;
  });
  // On failure neither out nor created is touched.
  if (error != Error::none)
    return error;
  out = RegKey{parent.hive, path};
  created = made;
  return Error::none;
}

Error reg_query_string(const RegKey& key, std::string_view ansi_name, std::string& out) {
  const std::string name = utf8_from_ansi(ansi_name);
  RegHive* state = reg_hive_load(key.hive);
  if (state == nullptr)
    return last_error();
  // An empty subkey makes the parts just the key's own path.
  std::optional<std::size_t> node = find_key(*state, full_path(key, {}));
  if (!node)
    return missing_key(key.hive, key.path);
  std::vector<ValueAt> found = find_values(*state, *node, name);
  if (found.empty())
    return fail(Error::file_not_found,
                "The registry key " + key_text(key.hive, key.path) + " has no value \"" + name + "\".");
  // Several lines may set the same name, and the last one is in force.
  const RegValue& value = state->file.blocks[found.back().block].lines[found.back().line].value;
  // Only REG_TYPE_SZ and REG_TYPE_EXPAND_SZ are accepted; any other type gives invalid_parameter.
  if (value.type != REG_TYPE_SZ && value.type != REG_TYPE_EXPAND_SZ)
    return fail(Error::invalid_parameter, "The registry value \"" + name + "\" of " +
                                              key_text(key.hive, key.path) + " is not a string.");
  out = regfile_value_text(value);
  return succeed();
}

// Only the name is converted from ANSI; the value is stored as given.
Error reg_set_string(const RegKey& key, std::string_view ansi_name, std::string_view value) {
  std::string owned_name = utf8_from_ansi(ansi_name);
  std::string owned_value(value);
  return reg_hive_change(key.hive, [&](RegHive& state) {
    std::optional<std::size_t> node = find_key(state, full_path(key, {}));
    if (!node)
      return missing_key(key.hive, key.path);
    std::vector<ValueAt> found = find_values(state, *node, owned_name);
    // A new name goes into the key's last block, which is created if the key has none.
    if (found.empty()) {
      insert_value(state, *node, regfile_string_value(owned_name, owned_value));
      return Error::none;
    }
    // Only the line in force is rewritten, so earlier lines with the same name stay in the file
    // but are overridden.
    RegLine& line = state.file.blocks[found.back().block].lines[found.back().line];
    // The value keeps the spelling of its name.
    RegValue updated = regfile_string_value(line.value.name, owned_value);
    // Same name spelling and same content means nothing is written.
    if (updated == line.value)
      return REG_HIVE_UNCHANGED;
    std::string text = regfile_format_value(updated);
    line = regfile_line(RegLineKind::value, std::move(text), std::move(updated));
    return Error::none;
  });
}

Error reg_delete_value(const RegKey& key, std::string_view ansi_name) {
  std::string owned_name = utf8_from_ansi(ansi_name);
  return reg_hive_change(key.hive, [&](RegHive& state) {
    std::optional<std::size_t> node = find_key(state, full_path(key, {}));
    if (!node)
      return missing_key(key.hive, key.path);
    std::vector<ValueAt> found = find_values(state, *node, owned_name);
    if (found.empty())
      return fail(Error::file_not_found, "The registry key " + key_text(key.hive, key.path) +
                                             " has no value \"" + owned_name + "\".");
    // Erasing from the last match back keeps the earlier line indices of the same block valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      std::vector<RegLine>& lines = state.file.blocks[it->block].lines;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(it->line));
    }
    return Error::none;
  });
}

// reg_delete_keys fills results with one entry per path, so front() is this key's outcome.
Error reg_delete_key(const RegKey& key) {
  std::vector<Error> results;
  const Error error = reg_delete_keys(key.hive, {key.path}, results);
  return error != Error::none ? error : results.front();
}

// Results match the paths by index. A key counts as childless when its subkeys were deleted
// earlier in the same call, so listing children before parents removes a tree in one call:
// {"A\\B","A"} deletes both, while {"A","A\\B"} refuses A with access_denied and deletes only B.
Error reg_delete_keys(Hive hive, const std::vector<std::string>& paths, std::vector<Error>& results) {
  std::vector<std::string> owned;
  for (const std::string& path : paths)
    owned.push_back(utf8_from_ansi(path));
  std::vector<std::pair<Error, std::string>> outcome;
  const Error error = reg_hive_change(hive, [&](RegHive& state) {
    outcome.assign(owned.size(), {Error::none, {}});
    // Indexed by node. A path given again after its key was deleted reports file_not_found.
    std::vector<bool> deleted(state.nodes.size(), false);
    std::vector<std::size_t> blocks;
    for (std::size_t i = 0; i < owned.size(); ++i) {
      std::optional<std::size_t> node = find_key(state, regfile_split_path(owned[i]));
      if (node && deleted[*node])
        node.reset();
      if (!node) {
        outcome[i] = {Error::file_not_found,
                      "The registry key " + key_text(hive, owned[i]) + " does not exist."};
        continue;
      }
      const std::vector<std::size_t>& children = state.nodes[*node].children;
      const bool has_subkeys =
          std::any_of(children.begin(), children.end(), [&](std::size_t child) { return !deleted[child]; });
      // The root, node 0, which an empty path finds, is never deleted.
      if (*node == 0 || has_subkeys) {
        outcome[i] = {Error::access_denied,
                      "The registry key " + key_text(hive, owned[i]) + " has subkeys and is not deleted."};
        continue;
      }
      deleted[*node] = true;
      blocks.insert(blocks.end(), state.nodes[*node].blocks.begin(), state.nodes[*node].blocks.end());
    }
    if (blocks.empty())
      return REG_HIVE_UNCHANGED;
    // Erasing the highest block index first keeps the lower indices valid.
    std::sort(blocks.begin(), blocks.end());
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
      state.file.blocks.erase(state.file.blocks.begin() + static_cast<std::ptrdiff_t>(*it));
    // The index names blocks by position: read the file again next time.
    state.loaded = false;
    return Error::none;
  });
  if (error != Error::none)
    return error;
  // results is filled only when the change itself succeeded.
  results.clear();
  for (const auto& [result, text] : outcome)
    results.push_back(result);
  // Failures of single paths do not change the return value. Only the last path's failure becomes
  // the last error, and a success leaves the last error as it was.
  if (!outcome.empty() && outcome.back().first != Error::none)
    fail(outcome.back().first, outcome.back().second);
  return Error::none;
}

// Subkeys come in the order of the node's children list, with names turned back into ANSI. An
// index past the end gives no_more_items with no text.
Error reg_enum_key(const RegKey& key, std::uint32_t index, std::string& name) {
  RegHive* state = reg_hive_load(key.hive);
  if (state == nullptr)
    return last_error();
  std::optional<std::size_t> node = find_key(*state, full_path(key, {}));
  if (!node)
    return missing_key(key.hive, key.path);
  const std::vector<std::size_t>& children = state->nodes[*node].children;
  if (index >= children.size())
    return fail(Error::no_more_items, {});
  name = ansi_from_utf8(state->nodes[children[index]].name);
  return succeed();
}

// Each name is listed once, at its first appearance across the key's blocks, with duplicates found
// by reg_same_name. An index past the end gives no_more_items.
Error reg_enum_value(const RegKey& key, std::uint32_t index, std::string& name) {
  RegHive* state = reg_hive_load(key.hive);
  if (state == nullptr)
    return last_error();
  std::optional<std::size_t> node = find_key(*state, full_path(key, {}));
  if (!node)
    return missing_key(key.hive, key.path);
  std::vector<std::string_view> names;
  for (std::size_t block : state->nodes[*node].blocks)
    for (const RegLine& line : state->file.blocks[block].lines) {
      if (line.kind != RegLineKind::value)
        continue;
      bool seen = false;
      for (std::string_view known : names)
        seen = seen || reg_same_name(known, line.value.name);
      if (!seen)
        names.push_back(line.value.name);
    }
  if (index >= names.size())
    return fail(Error::no_more_items, {});
  name = ansi_from_utf8(names[index]);
  return succeed();
}

// Hands the reset on to reg_hive_reset.
void reg_reset() {
  reg_hive_reset();
}

} // namespace os
