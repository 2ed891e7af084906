#include "app/startup.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "common/console_text.hpp"
#include "generators/common/replacing_file.hpp"

namespace fs = std::filesystem;

namespace tovra {
namespace {

template <class Match>
void delete_matching(const fs::path& folder, Match matches) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!matches(name)) continue;
        std::error_code type_ec;
        if (entry.is_directory(type_ec)) continue;  // folders are never bank files
        std::error_code rm_ec;
        fs::remove(entry.path(), rm_ec);
    }
}

// An exclusive lock on the data folder for as long as it lives. Two starts in
// one data folder would otherwise wipe and write each other's banks at the
// same time; the second waits here until the first has finished its
// regeneration, then regenerates in turn. The lock is the folder's own (no
// lock file), is shared with nothing else, and goes with the process.
class DataFolderLock {
public:
    DataFolderLock(const fs::path& folder, std::ostream& out) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            report(folder, errno, out);
            return;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK) {
            report(folder, errno, out);
            return;
        }
        out << "[setup] attendo: un altro avvio sta rigenerando i banchi in " << console_safe(folder.string())
            << std::endl;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                report(folder, errno, out);
                return;
            }
        }
    }
    ~DataFolderLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    // A folder that cannot be locked (a file system without locks) does not
    // stop the start: it goes on unguarded, and says so.
    static void report(const fs::path& folder, int err, std::ostream& out) {
        out << "[setup] errore lock " << console_safe(folder.string()) << ": " << std::generic_category().message(err)
            << std::endl;
    }
    int fd_ = -1;
};

struct BankRun {
    std::string_view announcement;  // "[setup] genero 200 ... in "
    std::string_view progress_tag;  // "[setup] polybuffer "
    std::string_view error_tag;     // "[setup] errore polybuffer: "
    std::string_view not_found;     // "[setup] ERRORE: tovra_polybuffer non trovato"
};

void run_bank(const BankRun& run, const BankFn& generate, std::uint32_t seed, const fs::path& folder,
              std::ostream& out) {
    out << run.announcement << console_safe(folder.string()) << "/..." << std::endl;
    const ProgressFn progress = [&out, &run](int i, int n) {
        if (progress_due(i, n)) out << run.progress_tag << i << '/' << n << std::endl;
    };
    if (!generate) {
        out << run.not_found << std::endl;
        return;
    }
    try {
        generate(seed, folder, progress);
    } catch (const std::exception& e) {
        out << run.error_tag << console_safe(e.what()) << std::endl;
    } catch (...) {
        out << run.error_tag << "unknown error" << std::endl;
    }
}

// A bank made on a thread of its own while the start goes on, its console
// lines held until finish() prints them. Where no thread can be started, the
// bank is made by finish() itself.
class SideBank {
public:
    explicit SideBank(std::function<void(std::ostream&)> make) : make_(std::move(make)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // made at finish(), in turn
        }
    }
    ~SideBank() {
        if (thread_.joinable()) thread_.join();
    }
    SideBank(const SideBank&) = delete;
    SideBank& operator=(const SideBank&) = delete;

    // Waits for the bank (or makes it now) and prints its lines on `out`.
    void finish(std::ostream& out) {
        if (thread_.joinable()) {
            thread_.join();
        } else {
            run();
        }
        if (error_) std::rethrow_exception(error_);
        out << lines_.str() << std::flush;
    }

private:
    void run() noexcept {
        try {
            make_(lines_);
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    std::function<void(std::ostream&)> make_;
    std::ostringstream lines_;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace

void wipe_previous_banks(const DataFolders& folders) {
    const auto ending = [](std::string_view suffix) {
        return [suffix](const std::string& name) { return name.ends_with(suffix); };
    };
    delete_matching(folders.sample_folder, ending("a.wav"));
    delete_matching(folders.sample_folder, ending("sk.wav"));
    delete_matching(folders.skip_folder, ending("sk.wav"));
    delete_matching(folders.micro_folder, ending("mc.wav"));
    // What a start killed while writing a bank left behind.
    for (const fs::path* folder : {&folders.sample_folder, &folders.skip_folder, &folders.micro_folder}) {
        delete_matching(*folder, [](const std::string& name) { return gen::ReplacingFile::is_temporary_name(name); });
    }
    std::error_code ec;
    const fs::path archetypes = folders.sample_folder / ".archetypes.json";
    if (!fs::is_directory(archetypes, ec)) fs::remove(archetypes, ec);
}

void ensure_samples(const DataFolders& folders, std::uint32_t seed, const BankGenerators& banks,
                    std::ostream& out) {
    const fs::path& root = folders.script_dir.empty() ? folders.sample_folder : folders.script_dir;
    fs::create_directories(root);
    const DataFolderLock lock(root, out);
    fs::create_directories(folders.sample_folder);
    fs::create_directories(folders.skip_folder);
    fs::create_directories(folders.micro_folder);
    wipe_previous_banks(folders);

    // The CD-skip and micro-sound banks are made on threads of their own while
    // the tonal bank renders; each writes only its own folder. Their console
    // lines are held and printed after the tonal bank's, so the console reads
    // as if the three had been made one after the other.
    const BankSeeds seeds = bank_seeds(seed);
    SideBank skip([&](std::ostream& lines) {
        run_bank({"[setup] genero 200 skip CD in ", "[setup] skip ", "[setup] errore cd_skip: ",
                  "[setup] ERRORE: tovra_cd_skip non trovato"},
                 banks.skip, seeds.skip, folders.skip_folder, lines);
    });
    SideBank micro([&](std::ostream& lines) {
        run_bank({"[setup] genero 200 micro-suoni in ", "[setup] micro ", "[setup] errore micro: ",
                  "[setup] ERRORE: tovra_micro non trovato"},
                 banks.micro, seeds.micro, folders.micro_folder, lines);
    });
    run_bank({"[setup] genero 200 sample procedurali in ", "[setup] polybuffer ", "[setup] errore polybuffer: ",
              "[setup] ERRORE: tovra_polybuffer non trovato"},
             banks.tonal, seeds.tonal, folders.sample_folder, out);
    skip.finish(out);
    micro.finish(out);
}

}  // namespace tovra
