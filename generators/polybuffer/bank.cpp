/*
 * Deals a bank's buffers over the registry, renders them on a pool of threads and reports them in
 * file order. plan_bank settles the whole deal on the calling thread before rendering starts. The
 * workers in generate then claim jobs from an atomic counter and leave one Outcome per job in a
 * mutex-guarded table. The calling thread walks that table from first job to last, waiting on a
 * condition variable, so messages, progress calls and index entries do not depend on which worker
 * finishes first. The index is written once the workers have been joined.
 */
#include "generators/polybuffer/bank.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/console_text.hpp"
#include "generators/common/lcg.hpp"
#include "generators/common/replacing_file.hpp"
#include "generators/common/wav_writer.hpp"
#include "generators/polybuffer/pipeline.hpp"

namespace fs = std::filesystem;

namespace tovra::poly {
namespace {

// What happened to one buffer, handed from its worker to the reporting thread.
struct Outcome {
    // Set on failure as well as success: the reporting thread waits on this flag alone, so a job
    // that never set it would block the run.
    bool done = false;
    bool ok = false;
    std::string error;
};

std::string file_name(int number) { return std::to_string(number) + "a.wav"; }

// The index appears whole or not at all, under a temporary name of its own
// (never one another writer could be using at the same moment).
void write_index(const fs::path& path, const nlohmann::ordered_json& index) {
    gen::ReplacingFile file(path);
    file.write(index.dump(2));
    file.commit();
}

}  // namespace

std::vector<BufferPlan> plan_bank(std::uint32_t seed_offset, std::span<const GeneratorEntry> registry,
                                  std::vector<GeneratorEntry>& low_storage) {
    // The master generator serves only the two deals and the choice of low buffers.
    gen::Lcg master = gen::make_rng(static_cast<std::uint32_t>(seed_offset + 1u));
    // The list is filled completely before any plan takes an address in it. Adding an entry later
    // could reallocate the vector and leave those pointers dangling.
    low_storage.clear();
    for (const GeneratorEntry& e : registry) {
        if (e.low_ok) low_storage.push_back(e);
    }
    const int n_low = std::min(NUM_LOW, NUM_BUFFERS);
    const int n_normal = NUM_BUFFERS - n_low;
    // Both deals and the shuffle below share one generator, so their order is part of what a seed
    // means: swapping them would change every existing bank.
    const std::vector<std::size_t> normal_assign = build_assignments(n_normal, registry, master);
    const std::vector<std::size_t> low_assign = build_assignments(n_low, low_storage, master);

    std::vector<std::size_t> pool(NUM_BUFFERS);
    for (int i = 0; i < NUM_BUFFERS; ++i) pool[static_cast<std::size_t>(i)] = static_cast<std::size_t>(i + 1);
    shuffle_from_end(pool, master);
    // One slot more than there are buffers, so the vector is indexed by buffer number directly;
    // slot 0 stays unused.
    std::vector<bool> is_low(NUM_BUFFERS + 1, false);
    for (int k = 0; k < n_low; ++k) is_low[pool[static_cast<std::size_t>(k)]] = true;

    // The k-th low buffer in increasing number takes the k-th low assignment,
    // the k-th normal buffer the k-th normal one.
    std::vector<BufferPlan> plans(NUM_BUFFERS);
    std::size_t norm_idx = 0, low_idx = 0;
    for (int i = 1; i <= NUM_BUFFERS; ++i) {
        BufferPlan& plan = plans[static_cast<std::size_t>(i - 1)];
        plan.number = i;
        plan.low = is_low[static_cast<std::size_t>(i)];
        // The two counters advance separately. If buffers 1 and 2 are normal and 3 is low, buffer
        // 3 takes low_assign[0] and a normal buffer 4 takes normal_assign[2].
        plan.entry = plan.low ? &low_storage[low_assign[low_idx++]] : &registry[normal_assign[norm_idx++]];
    }
    return plans;
}

BankResult generate(std::uint32_t seed_offset, const fs::path& output_dir, const std::function<void(int, int)>& progress,
                    const BankOptions& options) {
    std::ostream& out = options.out != nullptr ? *options.out : std::cout;
    std::ostream& err = options.err != nullptr ? *options.err : std::cerr;
    const auto t0 = std::chrono::steady_clock::now();

    fs::create_directories(output_dir);

    const MusicalContext context = pick_mode();
    const MusicalContext low_context = context.with_root(context.root - 24);
    std::vector<GeneratorEntry> low_archetypes;
    // The plans point into low_archetypes, which therefore has to outlive the workers.
    const std::vector<BufferPlan> jobs = plan_bank(seed_offset, options.registry, low_archetypes);
    const int n_low = std::min(NUM_LOW, NUM_BUFFERS);

    const std::int64_t n_samples = static_cast<std::int64_t>(DURATION_SEC) * SAMPLE_RATE;
    // Sized once and never resized, so a worker can store into its slot while the reporter reads
    // another. This state is declared before the threads, so on an early exit the jthreads are
    // joined before it is destroyed.
    std::vector<Outcome> outcomes(jobs.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next_job{0};

    auto render_jobs = [&] {
        for (;;) {
            // fetch_add hands each index to exactly one worker. The counter runs past the end as
            // each worker makes its last, empty claim.
            const std::size_t k = next_job.fetch_add(1);
            if (k >= jobs.size()) return;
            const BufferPlan& job = jobs[k];
            Outcome outcome;
            // An exception leaving a thread's function would terminate the process, so a failure
            // is turned into text for the reporter.
            try {
                // The seed comes from the buffer number and the offset, not from the worker, so
                // the scheduling of threads does not affect it.
                const Signal samples = generate_one(gen::file_seed(job.number, seed_offset), n_samples, SAMPLE_RATE, *job.entry,
                                                    job.low ? low_context : context);
                gen::write_wav(output_dir / file_name(job.number), samples, SAMPLE_RATE);
                outcome.ok = true;
            } catch (const std::exception& e) {
                outcome.error = e.what();
            } catch (...) {
                outcome.error = "unknown error";
            }
            outcome.done = true;
            {
                std::lock_guard lock(mutex);
                outcomes[k] = std::move(outcome);
            }
            finished.notify_all();
        }
    };

    unsigned workers = options.workers != 0 ? options.workers : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min<unsigned>(workers, static_cast<unsigned>(jobs.size()));
    std::vector<std::jthread> pool_threads;
    pool_threads.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) pool_threads.emplace_back(render_jobs);

    // Report in file order as buffers finish.
    BankResult result;
    // The ordered type keeps insertion order, so 2a.wav precedes 10a.wav; the default json object
    // would sort the names as text.
    nlohmann::ordered_json index = nlohmann::ordered_json::object();
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        Outcome outcome;
        {
            std::unique_lock lock(mutex);
            // The predicate covers both a buffer that finished before this wait began and wake-ups
            // meant for other buffers.
            finished.wait(lock, [&] { return outcomes[k].done; });
            // Taken out under the lock and handled after its release, so a slow progress callback
            // does not hold up workers storing results.
            outcome = std::move(outcomes[k]);
        }
        const BufferPlan& job = jobs[k];
        if (!outcome.ok) {
            err << "[!] buffer " << job.number << " failed: " << console_safe(outcome.error) << std::endl;
            ++result.failed;
            continue;
        }
        index[file_name(job.number)] = std::string(job.entry->name);
        ++result.written;
        if (progress) {
            try {
                progress(job.number, NUM_BUFFERS);
            } catch (...) {
                // A progress display that fails must not cost the bank anything.
            }
        }
    }
    // Destroying the jthreads joins them. Every outcome has been collected by now, so they only
    // have to leave their loops.
    pool_threads.clear();

    try {
        write_index(output_dir / ".archetypes.json", index);
    } catch (const std::exception& e) {
        err << "[!] metadata write failed: " << console_safe(e.what()) << std::endl;
    }

    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Built in a stream of its own so that the fixed two-decimal format does not stick to the
    // caller's stream.
    std::ostringstream line;
    line << "generati " << result.written << '/' << NUM_BUFFERS << "  | root=MIDI " << context.root
         << "  | modo=" << context.mode_name << "  | low=" << n_low << "  | seed=" << seed_offset << "  | "
         << std::fixed << std::setprecision(2) << result.seconds << " s  | out=" << console_safe(output_dir.string());
    out << line.str() << std::endl;
    if (result.failed != 0) out << "  (" << result.failed << " falliti)" << std::endl;
    return result;
}

}  // namespace tovra::poly
