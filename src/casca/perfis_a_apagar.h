#pragma once
// The profile folders whose deletion is owed (`deslogar`): kept in a list in the data folder
// ("perfis-a-apagar", one path a line), so one that could not be deleted (a browser still held a
// file of it) is tried again at the next start, and before a tab uses that folder again. UI thread.
#include <filesystem>
#include <optional>
#include <vector>

namespace miru::casca {

class PerfisAApagar {
public:
    // Without a data folder the list lives only as long as the process.
    explicit PerfisAApagar(std::optional<std::filesystem::path> pasta_de_dados);

    void anotar(const std::filesystem::path& perfil);
    bool anotado(const std::filesystem::path& perfil) const;
    // Deletes the folder with all it holds. Done (also when it was not there) takes it off the
    // list; a failure is logged and keeps it there. True when the folder is gone.
    bool apagar(const std::filesystem::path& perfil);
    // Every folder of the list, once (at start, before any tab opens).
    void apagar_os_pendentes();

    std::vector<std::filesystem::path> pendentes() const { return lista_; }
    // The folders under `de` moved to `para`: their owed deletions follow them.
    void mudar_de_pasta(const std::filesystem::path& de, const std::filesystem::path& para);

private:
    void gravar();

    std::optional<std::filesystem::path> arquivo_;
    std::vector<std::filesystem::path> lista_;
};

}  // namespace miru::casca
