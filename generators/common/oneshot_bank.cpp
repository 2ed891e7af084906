/*
 * Turns a command line into one generated bank and holds the checks that bank writing shares with
 * it. run_bank_cli parses the arguments into a CliRequest, picks a seed, hands the request to the
 * caller's generate function and reports the result. Bad arguments surface as UsageError before
 * any folder is created and give status 2, while exceptions from generation give status 1.
 * file_sample_count serves both sides: parsing calls it to reject a duration early, and
 * generate_bank calls it again for the sample count.
 */
#include "generators/common/oneshot_bank.hpp"

#include <cxxabi.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

#include "common/console_text.hpp"
#include "common/rng.hpp"

namespace tovra::gen {

// For the skip bank at 44100 Hz, 0.6 s gives 26460 samples, while 0.1 s gives 4410, under the
// minimum of 6174, and is refused. Zero and negative durations fall to the same minimum check.
std::size_t file_sample_count(const OneShotBank& bank, double duration) {
    const double rate = static_cast<double>(bank.sample_rate);
    const double min_seconds = static_cast<double>(bank.min_samples) / rate;
    // This test comes first because NaN compares false with everything: it would pass both range
    // checks below and reach the integer cast, which is undefined for it.
    if (!std::isfinite(duration)) {
        throw std::invalid_argument("duration must be a finite number of seconds");
    }
    const double product = duration * rate;
    if (product < static_cast<double>(bank.min_samples)) {
        char text[160];
        // The word is copied into a std::string because %s needs a terminating null, which a
        // string_view does not promise.
        std::snprintf(text, sizeof text, "duration %g s is too short: the %s events need at least %lld samples (%.4g s)",
                      duration, std::string(bank.word).c_str(), bank.min_samples, min_seconds);
        throw std::invalid_argument(text);
    }
    // The limit is one above the maximum because the product is truncated afterwards: anything
    // below MAX_FILE_SAMPLES + 1 still becomes at most MAX_FILE_SAMPLES.
    if (product >= static_cast<double>(MAX_FILE_SAMPLES) + 1.0) {
        throw std::invalid_argument("duration is too long for a WAV file");
    }
    return static_cast<std::size_t>(product);
}

std::string bank_file_name(const OneShotBank& bank, long long i) {
    std::string name = std::to_string(i);
    name += bank.file_suffix;
    return name;
}

namespace detail {

void notify_progress(const BankProgress& progress_cb, long long i, long long total) {
    // Calling an empty std::function would throw, so a bank without a progress callback leaves
    // here.
    if (!progress_cb) return;
    try {
        progress_cb(i, total);
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation: never swallowed
    } catch (...) {
        // A failing progress report must not cost the bank its files.
    }
}

void ensure_output_folder(const std::filesystem::path& output_dir) {
    // `--out=` on the command line arrives here as an empty path; it is refused before the file
    // system is touched.
    if (output_dir.empty()) {
        throw std::filesystem::filesystem_error("cannot create the output folder", output_dir,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::filesystem::create_directories(output_dir);
    // create_directories returns false for a folder that already exists, so its result cannot tell
    // success from failure; the path itself is checked instead.
    if (!std::filesystem::is_directory(output_dir)) {
        throw std::filesystem::filesystem_error("cannot create the output folder", output_dir,
                                                std::make_error_code(std::errc::not_a_directory));
    }
}

}  // namespace detail

namespace {

// Thrown by the parsing helpers and caught in run_bank_cli. It does not derive from
// std::exception, so a handler for standard exceptions does not catch it.
struct UsageError {
    std::string message;
};

enum class Opt { Count, Duration, Seed, Out, Help };

struct OptName {
    std::string_view name;
    Opt opt;
};

// The names differ in their first letter, so `--d` is enough for --duration. Adding an option that
// shares a first letter makes such short forms ambiguous.
constexpr std::array<OptName, 5> kLongOptions = {{
    {"--help", Opt::Help},
    {"--count", Opt::Count},
    {"--duration", Opt::Duration},
    {"--seed", Opt::Seed},
    {"--out", Opt::Out},
}};

// Error messages use this full name even when the user typed a shortened one.
std::string_view option_label(Opt opt) {
    switch (opt) {
        case Opt::Count: return "--count";
        case Opt::Duration: return "--duration";
        case Opt::Seed: return "--seed";
        case Opt::Out: return "--out";
        case Opt::Help: return "-h/--help";
    }
    return "";
}

// A text that the parser takes for a negative number rather than an option.
bool looks_negative_number(std::string_view s) {
    if (s.size() < 2 || s[0] != '-') return false;
    std::size_t i = 1;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) return true;  // -123
    if (s[i] != '.') return false;
    ++i;
    // A point needs a digit after it, so "-1." is not taken as a number, and neither is "-1e3".
    // Such a value must be attached with an equals sign, as in `--duration=-1e3`, to reach its own
    // parser.
    if (i == s.size()) return false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i == s.size();  // -.5, -1.25
}

// A lone "-" counts as a value, so `--out -` is accepted, and `--seed -5` works because of the
// negative number test. "--" counts as an option and cannot serve as a separate value.
bool looks_like_option(std::string_view s) { return s.size() > 1 && s[0] == '-' && !looks_negative_number(s); }

// The result is a view into the caller's text, which must outlive it. The casts to unsigned char
// matter because isspace is undefined for negative char values.
std::string_view strip(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Integer syntax: optional surrounding blanks, an optional sign, decimal digits
// (single underscores allowed between digits). Returns the sign and digits.
std::optional<std::pair<bool, std::string>> split_integer(std::string_view text) {
    std::string_view s = strip(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        // Just one sign is removed, so "+-5" fails at the second one in the digit loop.
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::string digits;
    // "1_000" yields "1000", while "_1", "1_" and "1__0" are rejected because an underscore needs
    // a digit on both sides.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (c == '_' && i > 0 && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i - 1])) &&
                   std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    return std::pair{negative, digits};
}

long long parse_count(std::string_view text) {
    const auto parts = split_integer(text);
    const UsageError bad{"argument --count: invalid int value: '" + std::string(text) + "'"};
    if (!parts) throw bad;
    // from_chars accepts a minus but no plus, so the text is rebuilt with a sign for negatives
    // alone.
    const std::string signed_digits = (parts->first ? "-" : "") + parts->second;
    long long value = 0;
    const auto [end, ec] = std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), value);
    // A number outside the range of long long sets ec and is reported as invalid. Negative counts
    // pass, and the bank then writes no files.
    if (ec != std::errc() || end != signed_digits.data() + signed_digits.size()) throw bad;
    return value;
}

// A seed of any size and sign, reduced to its low 32 bits (two's complement).
std::uint32_t parse_seed(std::string_view text) {
    const auto parts = split_integer(text);
    if (!parts) throw UsageError{"argument --seed: invalid int value: '" + std::string(text) + "'"};
    std::uint64_t v = 0;
    // Masking at each step keeps the remainder modulo 2^32 correct and stops v from overflowing
    // however long the text is: 4294967301 becomes 5.
    for (const char c : parts->second) v = (v * 10 + static_cast<std::uint64_t>(c - '0')) & 0xFFFFFFFFu;
    // -1 becomes 4294967295. The final mask is for "-0", where the subtraction gives 2^32 itself
    // and must wrap to 0.
    if (parts->first) v = (0x100000000ULL - v) & 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

// Decimal or exponent notation, or inf/infinity/nan, with optional blanks around.
double parse_duration(std::string_view text) {
    const UsageError bad{"argument --duration: invalid float value: '" + std::string(text) + "'"};
    const std::string s(strip(text));
    // strtod would also accept hexadecimal such as "0x10" and the "nan(...)" form; these
    // characters exclude both.
    if (s.empty() || s.find_first_of("xX(") != std::string::npos) throw bad;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Trailing text such as the "s" in "0.6s" leaves end short of the full length. Infinity and
    // NaN get through here and are refused later by file_sample_count.
    if (end != s.c_str() + s.size()) throw bad;
    return v;
}

std::string shortest(double v) {
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), res.ptr);
}

std::string program_name(std::span<const char* const> args) {
    if (args.empty() || args[0] == nullptr || args[0][0] == '\0') return "tovra";
    return std::filesystem::path(args[0]).filename().string();
}

std::string usage_line(const std::string& prog) {
    return "usage: " + prog + " [-h] [--count COUNT] [--duration DURATION] [--seed SEED] [--out OUT]\n";
}

std::string help_text(const OneShotBank& bank, const std::string& prog) {
    std::string h = usage_line(prog);
    if (!bank.description.empty()) {
        h += "\n";
        h += bank.description;
        h += "\n";
    }
    h += "\noptions:\n";
    struct Row {
        std::string_view flags;
        std::string help;
    };
    const Row rows[] = {
        {"-h, --help", "show this help message and exit"},
        {"--count COUNT", bank.help_texts ? "Numero di file (default " + std::to_string(bank.default_count) + ")" : ""},
        {"--duration DURATION",
         bank.help_texts ? "Durata in secondi (default " + shortest(bank.default_duration) + ")" : ""},
        {"--seed SEED", bank.help_texts ? "Seed deterministico (default: casuale)" : ""},
        {"--out OUT", bank.help_texts ? "Cartella output (default " + std::string(bank.default_out) + "/)" : ""},
    };
    for (const Row& row : rows) {
        std::string line = "  " + std::string(row.flags);
        if (!row.help.empty()) {
            // Pads the flags so that help starts at column 23. resize also cuts longer text; the
            // longest row, for --duration, takes 21 characters and leaves two blanks.
            line.resize(23, ' ');
            line += row.help;
        }
        h += line + "\n";
    }
    return h;
}

struct CliRequest {
    bool help = false;
    long long count = 0;
    double duration = 0.0;
    // Empty when --seed was not given, which keeps an explicit seed of 0 distinct from no seed.
    std::optional<std::uint32_t> seed;
    std::string out;
};

Opt resolve_long(std::string_view name) {
    for (const OptName& o : kLongOptions) {
        if (o.name == name) return o.opt;
    }
    // A unique prefix of a long option stands for it, as usual parsers allow.
    std::vector<const OptName*> matches;
    for (const OptName& o : kLongOptions) {
        // The length test keeps a bare "--", as in `--=5`, from matching every option as a prefix.
        if (name.size() > 2 && o.name.starts_with(name)) matches.push_back(&o);
    }
    if (matches.size() == 1) return matches.front()->opt;
    if (matches.size() > 1) {
        std::string candidates;
        for (const OptName* o : matches) {
            if (!candidates.empty()) candidates += ", ";
            candidates += o->name;
        }
        throw UsageError{"ambiguous option: " + std::string(name) + " could match " + candidates};
    }
    throw UsageError{"unrecognized arguments: " + std::string(name)};
}

// Starts from the bank's defaults and overwrites them from left to right, so the last of a
// repeated option wins. No positional argument is accepted: after "--" any further argument is an
// error, though a trailing "--" is harmless.
CliRequest parse_args(const OneShotBank& bank, std::span<const char* const> args) {
    CliRequest req;
    req.count = bank.default_count;
    req.duration = bank.default_duration;
    req.out = std::string(bank.default_out);
    bool only_positionals = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i] != nullptr ? std::string_view(args[i]) : std::string_view();
        if (only_positionals || !looks_like_option(arg)) {
            throw UsageError{"unrecognized arguments: " + std::string(arg)};
        }
        if (arg == "--") {
            only_positionals = true;
            continue;
        }
        Opt opt;
        std::optional<std::string_view> value;
        if (arg == "-h") {
            opt = Opt::Help;
        } else if (arg.substr(0, 2) == "--") {
            const std::size_t eq = arg.find('=');
            opt = resolve_long(arg.substr(0, eq));
            // `--out=` sets an empty value, which differs from no value, so the next argument is
            // not consumed.
            if (eq != std::string_view::npos) value = arg.substr(eq + 1);
        } else {
            throw UsageError{"unrecognized arguments: " + std::string(arg)};
        }
        // Help ends parsing at once: `-h --bogus` prints the help, but `--bogus -h` fails on the
        // first argument. The duration check below is skipped too.
        if (opt == Opt::Help) {
            if (value) throw UsageError{"argument -h/--help: ignored explicit argument '" + std::string(*value) + "'"};
            req.help = true;
            return req;
        }
        if (!value) {
            if (i + 1 >= args.size() || args[i + 1] == nullptr || looks_like_option(args[i + 1])) {
                throw UsageError{"argument " + std::string(option_label(opt)) + ": expected one argument"};
            }
            // Advancing i consumes the value, so the loop does not read it as an argument of its
            // own.
            value = std::string_view(args[++i]);
        }
        switch (opt) {
            case Opt::Count: req.count = parse_count(*value); break;
            case Opt::Duration: req.duration = parse_duration(*value); break;
            case Opt::Seed: req.seed = parse_seed(*value); break;
            case Opt::Out: req.out = std::string(*value); break;
            case Opt::Help: break;
        }
    }
    // Checking here makes an unusable duration a usage error with status 2; left to generate, the
    // same exception would end with status 1.
    try {
        (void)file_sample_count(bank, req.duration);
    } catch (const std::invalid_argument& e) {
        throw UsageError{"argument --duration: " + std::string(e.what())};
    }
    return req;
}

}  // namespace

int run_bank_cli(const OneShotBank& bank, std::span<const char* const> args, std::ostream& out, std::ostream& err,
                 const BankGenerate& generate) {
    const std::string prog = console_safe(program_name(args));
    CliRequest req;
    try {
        req = parse_args(bank, args);
    } catch (const UsageError& e) {
        err << usage_line(prog) << prog << ": error: " << console_safe(e.message) << "\n" << std::flush;
        return 2;
    }
    if (req.help) {
        out << help_text(bank, prog) << std::flush;
        return 0;
    }
    // The seed is settled before generation and printed in the summary, so a run without --seed
    // can be repeated by passing that number.
    const std::uint32_t seed = req.seed ? *req.seed : clock_seed();
    BankSummary summary;
    try {
        summary = generate(static_cast<std::int64_t>(seed), std::filesystem::path(req.out), req.count, req.duration);
    } catch (const std::exception& e) {
        err << prog << ": error: " << console_safe(e.what()) << "\n" << std::flush;
        return 1;
    } catch (...) {
        err << prog << ": error: unknown failure\n" << std::flush;
        return 1;
    }
    char elapsed[64];
    // Formatting into a buffer gives one decimal without changing the precision settings of the
    // caller's stream.
    std::snprintf(elapsed, sizeof elapsed, "%.1f", summary.elapsed);
    out << "generati " << req.count << " " << bank.word << " in " << elapsed << "s | seed=" << summary.seed
        << " | out=" << console_safe(req.out) << "\n"
        << std::flush;
    return 0;
}

}  // namespace tovra::gen
