// torvane web on the loopback beside the library's own cost for the same
// work, on the camera sample device:
//   first load: GET / (the page) + GET /api/style + GET /api/values for the
//   style's keys, against getUIStyleFile + getParameters of those keys;
//   value change: POST /api/values with one changed key, against
//   setParameters of the same pair text (incremental, the value alternating
//   so it is applied every time).
// The program prints the medians and the server's overhead as ratios (web /
// library) of real time and of the process's CPU time; the goal for a value
// change is at most 2.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "BenchDevice.h"
#include "web/Camera.h"
#include "web/Server.h"

namespace {

struct Fixture {
    std::unique_ptr<WebCamera> camera;
    std::unique_ptr<WebServer> server;
    std::unique_ptr<httplib::Client> client;
    std::string keys;   // "34,2337,..." : the style's keys in the key table
    int flip = 0;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The ids of the style's parameter elements, as the page asks for them.
std::string styleKeys(const std::string& style, const nlohmann::json& table) {
    std::string keys;
    for (size_t at = style.find(" id=\""); at != std::string::npos; at = style.find(" id=\"", at + 1)) {
        std::string id = style.substr(at + 5, style.find('"', at + 5) - at - 5);
        if (table.contains(id) && ("," + keys + ",").find("," + id + ",") == std::string::npos)
            keys += (keys.empty() ? "" : ",") + id;
    }
    return keys;
}

ISensorController& controller() { return *fixture().camera->session().channels()[0].controller; }

void BM_LibraryFirstLoad(benchmark::State& state) {
    std::string list = "(" + fixture().keys + ")";
    for (auto _ : state) {
        std::string style = controller().getUIStyleFile();
        std::string values;
        controller().getParameters(list, values);
        benchmark::DoNotOptimize(style.size() + values.size());
    }
}

void BM_WebFirstLoad(benchmark::State& state) {
    httplib::Client& c = *fixture().client;
    std::string values = "/api/values?keys=" + fixture().keys;
    for (auto _ : state) {
        httplib::Result page = c.Get("/");
        httplib::Result style = c.Get("/api/style");
        httplib::Result reply = c.Get(values.c_str());
        if (!page || !style || !reply || reply->status != 200) state.SkipWithError("request failed");
    }
}

void BM_LibraryValueChange(benchmark::State& state) {
    for (auto _ : state) {
        fixture().flip ^= 1;
        std::string text = "(34," + std::to_string(40 + fixture().flip) + ")";
        controller().setParameters(text, true);
    }
}

void BM_WebValueChange(benchmark::State& state) {
    httplib::Client& c = *fixture().client;
    for (auto _ : state) {
        fixture().flip ^= 1;
        std::string body = "{\"values\": {\"34\": " + std::to_string(40 + fixture().flip) + "}}";
        httplib::Result reply = c.Post("/api/values", body, "application/json");
        if (!reply || reply->status != 200) state.SkipWithError("request failed");
    }
}

// CPU time of the whole process (client, server threads and the library
// alike), beside real time: on a loaded machine the hand-over between the
// client's and the server's threads waits for a core, which the CPU time
// does not count.
BENCHMARK(BM_LibraryFirstLoad)->MeasureProcessCPUTime();
BENCHMARK(BM_WebFirstLoad)->MeasureProcessCPUTime();
BENCHMARK(BM_LibraryValueChange)->MeasureProcessCPUTime();
BENCHMARK(BM_WebValueChange)->MeasureProcessCPUTime();

struct Times {
    double real = 0, cpu = 0;
};

// Collects the median real and CPU time of each case (repetitions) or its
// one run.
class Medians : public benchmark::ConsoleReporter {
public:
    std::vector<std::pair<std::string, Times>> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                times.emplace_back(run.run_name.function_name,
                                   Times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
        }
    }
    Times of(const std::string& name) const {
        for (const auto& t : times)
            if (t.first == name) return t.second;
        return Times();
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!bench::enterSandbox(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench::installDevice("camera");
    EmuSetup setup;
    setup.name = "camera";
    setup.channels = {1};
    setup.ispConfig = std::string(TORVANE_SOURCE_DIR) + "/device/camera/isp.conf";
    setup.speed = 1;   // the sensor thread's real pace, as on the camera
    Fixture& f = fixture();
    f.camera.reset(new WebCamera(setup));
    if (!f.camera->start(&error)) {
        fprintf(stderr, "the camera did not start: %s\n", error.c_str());
        return 1;
    }
    f.server.reset(new WebServer(*f.camera));
    if (!f.server->bind("127.0.0.1", 0, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    f.server->start();
    f.client.reset(new httplib::Client("127.0.0.1", f.server->port()));
    f.client->set_keep_alive(true);   // as a browser keeps its connection
    f.client->set_tcp_nodelay(true);  // and sends a request at once
    httplib::Result device = f.client->Get("/api/device");
    httplib::Result style = f.client->Get("/api/style");
    if (!device || !style) {
        fprintf(stderr, "the server does not answer\n");
        return 1;
    }
    f.keys = styleKeys(nlohmann::json::parse(style->body)["style"],
                       nlohmann::json::parse(device->body)["keys"]);

    Medians medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    struct Row {
        std::string work;
        Times library, web;
    };
    size_t keys = static_cast<size_t>(std::count(f.keys.begin(), f.keys.end(), ',') + 1);
    const Row rows[] = {
        {"first load (page + style + values of " + std::to_string(keys) + " keys)",
         medians.of("BM_LibraryFirstLoad"), medians.of("BM_WebFirstLoad")},
        {"value change (one key)", medians.of("BM_LibraryValueChange"), medians.of("BM_WebValueChange")},
    };
    printf("\n| work | library real / CPU | torvane web real / CPU | ratio real | ratio CPU |\n"
           "|---|---:|---:|---:|---:|\n");
    for (const Row& r : rows)
        if (r.library.real > 0 && r.library.cpu > 0)
            printf("| %s | %.1f / %.1f us | %.1f / %.1f us | %.2f | %.2f |\n", r.work.c_str(),
                   r.library.real / 1e3, r.library.cpu / 1e3, r.web.real / 1e3, r.web.cpu / 1e3,
                   r.web.real / r.library.real, r.web.cpu / r.library.cpu);
    f.client.reset();
    f.server->stop();
    f.camera->stop();
    benchmark::Shutdown();
    return 0;
}
