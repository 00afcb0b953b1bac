// Generation and pairing run on the host's UI thread on every preparation of a Listen Run:
// a batch should be ready in a few milliseconds, its pairing in one or two.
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

// Even targets search a range, odd ones four weighted pills.
CandidateTargetPlan benchPlan(int index) {
    CandidateTargetPlan plan;
    plan.targetId = targetId(index);
    plan.before = measured(0.5);
    plan.active = true;
    if (index % 2 == 0) {
        plan.searchSetup.activeMode = TargetSearchMode::continuous;
        plan.searchSetup.continuous =
            ContinuousSearchSetup{measured(0.1), measured(0.9), measured(0.5)};
        plan.coordinateMapping = [](double coordinate) {
            return std::optional<ResolvedTargetValue>(measured(coordinate));
        };
    } else {
        plan.searchSetup.activeMode = TargetSearchMode::discrete;
        DiscreteSearchSetup discrete;
        for (int k = 0; k < 4; ++k) {
            discrete.pills.push_back(DiscreteValuePill{
                "pill-" + std::to_string(k + 1), measured(0.2 * (k + 1)), 1.0 + k % 2, false});
        }
        discrete.current = measured(0.5);
        plan.searchSetup.discrete = discrete;
    }
    return plan;
}

CandidatePreparationRequest benchRequest(int targets, int count) {
    CandidatePreparationRequest request;
    request.seed = 0x7a3c9e01;
    request.preparationIndex = 1;
    request.iteration = 1;
    request.requestedCount = count;
    request.firstCandidateId = 1;
    request.firstCandidateNumber = 1;
    for (int k = 0; k < targets; ++k) {
        request.plans.push_back(benchPlan(k));
    }
    return request;
}

// Batches of eight: two targets try all 40320 combinations, more take restarts with swaps.
void BM_GenerateEight(benchmark::State& state) {
    const CandidatePreparationRequest request = benchRequest(static_cast<int>(state.range(0)), 8);
    const CandidatePreparationService service;
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.prepare(request));
    }
}
BENCHMARK(BM_GenerateEight)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// A fourth batch of twenty, after sixty earlier candidates.
void BM_GenerateTwentyAfterSixty(benchmark::State& state) {
    CandidatePreparationRequest request = benchRequest(static_cast<int>(state.range(0)), 20);
    const CandidatePreparationService service;
    for (int batch = 0; batch < 3; ++batch) {
        CandidatePreparationResult result = service.prepare(request);
        for (CandidateRecord& record : result.records) {
            request.existingRecords.push_back(std::move(record));
        }
        ++request.preparationIndex;
        request.firstCandidateId += 20;
        request.firstCandidateNumber += 20;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.prepare(request));
    }
    state.counters["existing"] = static_cast<double>(request.existingRecords.size());
}
BENCHMARK(BM_GenerateTwentyAfterSixty)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PairExact(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const CandidatePreparationRequest request = benchRequest(4, count);
    const std::vector<CandidateRecord> records =
        CandidatePreparationService().prepare(request).records;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CandidatePairer::pairExact(records, request.plans, 0x7a3c9e01, count % 2 == 1));
    }
}
BENCHMARK(BM_PairExact)->Arg(20)->Arg(19)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonvik
