// A Windows program for the interop tests, run under Wine: asks Wine's own
// shell link object (IShellLinkW through IPersistFile::Load) what a .lnk
// file points to, and prints the target and the working directory, one a
// line, in UTF-8. Exit status 0, or 1 with a line saying what failed.
//
//   link_target.exe C:\path\to\file.lnk

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace {

void write_utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                      nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
            nullptr);
}

int fail(const wchar_t* what, HRESULT result) {
  wchar_t code[16];
  wsprintfW(code, L"%08lx", static_cast<unsigned long>(result));
  write_utf8(std::wstring(L"failed: ") + what + L" " + code + L"\n");
  return 1;
}

} // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 2) {
    write_utf8(L"usage: link_target.exe LINK\n");
    return 1;
  }
  HRESULT result = CoInitialize(nullptr);
  if (FAILED(result)) {
    return fail(L"CoInitialize", result);
  }
  IShellLinkW* link = nullptr;
  result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                            reinterpret_cast<void**>(&link));
  if (FAILED(result)) {
    return fail(L"CoCreateInstance(ShellLink)", result);
  }
  IPersistFile* file = nullptr;
  result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (FAILED(result)) {
    return fail(L"QueryInterface(IPersistFile)", result);
  }
  result = file->Load(args[1], STGM_READ);
  if (FAILED(result)) {
    return fail(L"IPersistFile::Load", result);
  }
  result = link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE | SLR_NOSEARCH | SLR_NOTRACK);
  if (FAILED(result)) {
    return fail(L"IShellLink::Resolve", result);
  }
  wchar_t path[MAX_PATH] = {};
  result = link->GetPath(path, MAX_PATH, nullptr, 0);
  if (result != S_OK) {
    return fail(L"IShellLink::GetPath", result);
  }
  wchar_t directory[MAX_PATH] = {};
  result = link->GetWorkingDirectory(directory, MAX_PATH);
  if (FAILED(result)) {
    return fail(L"IShellLink::GetWorkingDirectory", result);
  }
  write_utf8(std::wstring(path) + L"\n" + directory + L"\n");
  file->Release();
  link->Release();
  CoUninitialize();
  LocalFree(args);
  return 0;
}
