#include "DexcomShareParsing.h"

#include <benchmark/benchmark.h>

using namespace dorvelle;

namespace {

// A readings answer as the service sends it: one object per reading, newest first, five minutes
// apart, about 120 bytes each.
QByteArray readingsBody(qint64 count) {
    QByteArray body = "[";
    const qint64 newestMs = 1745081013817;
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray ms = QByteArray::number(newestMs - i * 300000);
        if (i > 0) {
            body += ',';
        }
        body += "{\"WT\":\"Date(" + ms + ")\",\"ST\":\"Date(" + ms + ")\",\"DT\":\"Date(" + ms +
                "-0400)\",\"Value\":" + QByteArray::number(60 + (i * 37) % 200) +
                ",\"Trend\":\"Flat\"}";
    }
    body += ']';
    return body;
}

// 288 readings is one day, what every poll asks for; 10 000 and 86 000 (about 10 MB) show that
// the cost per byte stays flat for answers far larger than the service sends.
void BM_ParseReadings(benchmark::State& state) {
    const QByteArray body = readingsBody(state.range(0));
    for (auto _ : state) {
        auto readings = DexcomShareParsing::parseReadings(body);
        benchmark::DoNotOptimize(readings);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.SetComplexityN(state.range(0));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ParseReadings)->Arg(288)->Arg(10000)->Arg(86000)->Complexity(benchmark::oN);

// The answer of each sign-in step: a quoted session identifier.
void BM_ParseIdentifier(benchmark::State& state) {
    const QByteArray body = "\"3f2a9c71-5b0e-4d8a-9e61-7c24b5d0a1f3\"";
    for (auto _ : state) {
        auto identifier = DexcomShareParsing::parseIdentifier(body);
        benchmark::DoNotOptimize(identifier);
    }
}
BENCHMARK(BM_ParseIdentifier);

// The error body of a refused sign-in.
void BM_ClassifyFailure(benchmark::State& state) {
    const QByteArray body =
        R"({"Code":"AccountPasswordInvalid","Message":"Password is not valid.",)"
        R"("SubCode":"<OnlineException>","TypeName":"FaultException"})";
    for (auto _ : state) {
        auto error = DexcomShareParsing::classifyFailure(500, body);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_ClassifyFailure);

} // namespace
