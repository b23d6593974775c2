#pragma once
// What the client starts (the default browser, the file manager, a kept installer) gets the
// process's own environment, and ShellExecute takes no other: the secrets leave it for the call
// and come back after. Only the UI thread reads them (set-up, the shell's opening, the quit), as
// it runs every start of a child.
#include <string>
#include <utility>
#include <vector>

namespace miru::plataforma::win32 {

class SemSegredosNoAmbiente {
public:
    SemSegredosNoAmbiente();
    ~SemSegredosNoAmbiente();
    SemSegredosNoAmbiente(const SemSegredosNoAmbiente&) = delete;
    SemSegredosNoAmbiente& operator=(const SemSegredosNoAmbiente&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> guardadas_;
};

}  // namespace miru::plataforma::win32
