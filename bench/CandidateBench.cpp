// Generation and pairing run on the host's UI thread on every preparation of a Listen Run:
// a batch should be ready in 5 ms, its pairing in 2 ms, whatever the batch size and the number
// of targets the settings admit.
#include "candidates/CandidatePairer.h"
#include "candidates/CandidatePreparationService.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

ResolvedTargetValue measured(double coordinate) {
    return {coordinate, coordinate, std::nullopt, "v", coordinate};
}

// Stable ids as long as the host's, so token building costs what it costs in a project.
std::string targetId(int index) {
    return "fx:{0F2C6E1A-5B7D-4C3E-9A8B-" + std::to_string(100000000000 + index) +
           "}:{FX-7A1E}:" + std::to_string(index);
}

CandidateTargetPlan rangePlan(int index) {
    CandidateTargetPlan plan;
    plan.targetId = targetId(index);
    plan.before = measured(0.5);
    plan.active = true;
    plan.searchSetup.activeMode = TargetSearchMode::continuous;
    plan.searchSetup.continuous =
        ContinuousSearchSetup{measured(0.1), measured(0.9), measured(0.5)};
    plan.coordinateMapping = [](double coordinate) {
        return std::optional<ResolvedTargetValue>(measured(coordinate));
    };
    return plan;
}

// Pills at 0.2, 0.4, ...; weights 1, 2, 1, 2, ...
CandidateTargetPlan pillPlan(int index, int pills) {
    CandidateTargetPlan plan;
    plan.targetId = targetId(index);
    plan.before = measured(0.5);
    plan.active = true;
    plan.searchSetup.activeMode = TargetSearchMode::discrete;
    DiscreteSearchSetup discrete;
    for (int k = 0; k < pills; ++k) {
        discrete.pills.push_back(DiscreteValuePill{"pill-" + std::to_string(k + 1),
                                                   measured(0.2 * (k + 1)), 1.0 + k % 2, false});
    }
    discrete.current = measured(0.5);
    plan.searchSetup.discrete = discrete;
    return plan;
}

enum class Targets { mixed, pills };

// Mixed: even targets search a range, odd ones four weighted pills. Pills: three pills each,
// so that many candidates lie equally far apart.
CandidatePreparationRequest benchRequest(int targets, int count, Targets kind = Targets::mixed) {
    CandidatePreparationRequest request;
    request.seed = 0x7a3c9e01;
    request.preparationIndex = 1;
    request.iteration = 1;
    request.requestedCount = count;
    request.firstCandidateId = 1;
    request.firstCandidateNumber = 1;
    for (int k = 0; k < targets; ++k) {
        request.plans.push_back(kind == Targets::pills ? pillPlan(k, 3)
                                : k % 2 == 0           ? rangePlan(k)
                                                       : pillPlan(k, 4));
    }
    return request;
}

// Earlier batches of the same size join the existing records, as later iterations see them.
void prepareEarlierBatches(CandidatePreparationRequest& request, int batches) {
    const CandidatePreparationService service;
    for (int batch = 0; batch < batches; ++batch) {
        CandidatePreparationResult result = service.prepare(request);
        for (CandidateRecord& record : result.records) {
            request.existingRecords.push_back(std::move(record));
        }
        ++request.preparationIndex;
        request.firstCandidateId += static_cast<std::uint64_t>(request.requestedCount);
        request.firstCandidateNumber += request.requestedCount;
    }
}

void runGeneration(benchmark::State& state, const CandidatePreparationRequest& request) {
    const CandidatePreparationService service;
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.prepare(request));
    }
    state.counters["existing"] = static_cast<double>(request.existingRecords.size());
}

// Batches of eight: two targets try all 40320 combinations, more take restarts with swaps.
void BM_GenerateEight(benchmark::State& state) {
    runGeneration(state, benchRequest(static_cast<int>(state.range(0)), 8));
}
BENCHMARK(BM_GenerateEight)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// A fourth batch of twenty, after sixty earlier candidates.
void BM_GenerateTwentyAfterSixty(benchmark::State& state) {
    CandidatePreparationRequest request = benchRequest(static_cast<int>(state.range(0)), 20);
    prepareEarlierBatches(request, 3);
    runGeneration(state, request);
}
BENCHMARK(BM_GenerateTwentyAfterSixty)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The largest exhaustive walks: (N!)^(P-1) close to the limit of 50000 batches, mixed or all
// pills, first batch (0) or after earlier ones of the same size.
void BM_GenerateExhaustive(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const auto targets = static_cast<int>(state.range(1));
    const Targets kind = state.range(2) == 0 ? Targets::mixed : Targets::pills;
    CandidatePreparationRequest request = benchRequest(targets, count, kind);
    prepareEarlierBatches(request, static_cast<int>(state.range(3)));
    runGeneration(state, request);
}
BENCHMARK(BM_GenerateExhaustive)
    ->ArgNames({"n", "targets", "pills", "earlier"})
    ->ArgsProduct({{2}, {14, 15, 16}, {0, 1}, {0, 2}})
    ->ArgsProduct({{3}, {7}, {0, 1}, {0, 2}})
    ->ArgsProduct({{4}, {4}, {0, 1}, {0, 2}})
    ->ArgsProduct({{5}, {3}, {0, 1}, {0, 2}})
    // Late in a long run: thirty and sixty earlier batches, up to 180 earlier candidates.
    ->ArgsProduct({{2}, {16}, {0, 1}, {30, 60}})
    ->ArgsProduct({{3}, {7}, {0, 1}, {30, 60}})
    ->Args({4, 4, 0, 20})
    ->Unit(benchmark::kMillisecond);

// The batch size over the admitted range, for a few target counts.
void BM_GenerateSweepCount(benchmark::State& state) {
    runGeneration(state,
                  benchRequest(static_cast<int>(state.range(1)), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GenerateSweepCount)
    ->ArgNames({"n", "targets"})
    ->ArgsProduct({{8, 12, 16, 20, 24, 32}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond);

// The target count from 1 to 16, for the small batches that walk every combination.
void BM_GenerateSweepTargets(benchmark::State& state) {
    runGeneration(state,
                  benchRequest(static_cast<int>(state.range(1)), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GenerateSweepTargets)
    ->ArgNames({"n", "targets"})
    ->ArgsProduct({{2, 3}, benchmark::CreateDenseRange(1, 16, 1)})
    ->Unit(benchmark::kMillisecond);

void runPairing(benchmark::State& state, int count, int targets, Targets kind) {
    const CandidatePreparationRequest request = benchRequest(targets, count, kind);
    const std::vector<CandidateRecord> records =
        CandidatePreparationService().prepare(request).records;
    const bool odd = records.size() % 2 == 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CandidatePairer::pairExact(records, request.plans, 0x7a3c9e01, odd));
    }
    state.counters["records"] = static_cast<double>(records.size());
}

void BM_PairExact(benchmark::State& state) {
    runPairing(state, static_cast<int>(state.range(0)), 4, Targets::mixed);
}
BENCHMARK(BM_PairExact)->Arg(20)->Arg(19)->Unit(benchmark::kMillisecond);

// Candidates on pills only: many pairs lie exactly equally far apart.
void BM_PairExactPills(benchmark::State& state) {
    runPairing(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               Targets::pills);
}
BENCHMARK(BM_PairExactPills)
    ->ArgNames({"n", "targets"})
    ->ArgsProduct({{19, 20}, {3, 4, 6, 8, 12, 16}})
    ->Unit(benchmark::kMillisecond);

// The batch size over the admitted range: exact up to twenty, greedy above.
void BM_PairSweepCount(benchmark::State& state) {
    runPairing(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               state.range(2) == 0 ? Targets::mixed : Targets::pills);
}
BENCHMARK(BM_PairSweepCount)
    ->ArgNames({"n", "targets", "pills"})
    ->ArgsProduct({{8, 12, 16, 20, 24, 32}, {4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// --- Large target counts and long histories: a batch of twenty ---

// Generation of twenty at 20, 200, 1,000 and 3,200 mixed targets: 5 ms at 200, and no more than
// six times that at 1,000.
void BM_GenerateTwentyAtTargets(benchmark::State& state) {
    runGeneration(state, benchRequest(static_cast<int>(state.range(0)), 20));
}
BENCHMARK(BM_GenerateTwentyAtTargets)
    ->ArgName("targets")
    ->Arg(20)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(3200)
    ->Unit(benchmark::kMillisecond);

// Exact pairing of those twenty: 2 ms at 200 targets, no more than six times that at 1,000.
void BM_PairExactTwentyAtTargets(benchmark::State& state) {
    runPairing(state, 20, static_cast<int>(state.range(0)), Targets::mixed);
}
BENCHMARK(BM_PairExactTwentyAtTargets)
    ->ArgName("targets")
    ->Arg(200)
    ->Arg(1000)
    ->Arg(3200)
    ->Unit(benchmark::kMillisecond);

// A further batch of twenty at 20 targets after 12, 360 and 1,200 earlier records: 5 ms.
void BM_GenerateTwentyAfterEarlier(benchmark::State& state) {
    CandidatePreparationRequest request = benchRequest(20, 20);
    prepareEarlierBatches(request, static_cast<int>(state.range(0)) / 20);
    runGeneration(state, request);
}
BENCHMARK(BM_GenerateTwentyAfterEarlier)
    ->ArgName("earlier")
    ->Arg(20)
    ->Arg(360)
    ->Arg(1200)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonvik
