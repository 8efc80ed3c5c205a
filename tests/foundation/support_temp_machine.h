// A throw-away Wine prefix for tests that read and write files through os/.
// Construction points WINEPREFIX at a new prefix inside a fresh temporary
// directory and starts the machine; destruction stops it, restores
// WINEPREFIX and removes everything. Test files live directly in C:\.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

class TempMachine {
public:
  TempMachine();
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  // "C:\<name>" and the host path of the same file.
  static std::string win_path(std::string_view name);
  std::string host_path(std::string_view name) const;

  // Host-side access, independent of os/, to set up and check files.
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;

private:
  std::string root_;
  std::string saved_prefix_;
  bool had_prefix_ = false;
};

} // namespace test_support
