// A traffic sample a second while connected: how much of the dashboard's
// hint, control and traffic-bar parts it wakes. Each notification of a model
// re-evaluates the bindings that read it; only the traffic bar's may fire,
// and only for the figures that moved. Prints the notifications and the
// texts that changed per sample, and the time a sample takes.

#include "common/debouncer.h"
#include "database/database.h"
#include "providers/state_container.h"
#include "views/dashboard/hints/dashboard_hints.h"
#include "views/dashboard/hints/secondary_controls_model.h"
#include "views/dashboard/hints/traffic_bar_model.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

// Puts three models over one StateContainer, shows them in a small QML scene and pushes made-up
// traffic samples through the container's cells. Lambdas on the models' notify signals count what
// each sample wakes, and the texts of the scene are compared before and after it. The event loop
// does not run between samples and the view is never shown, so the figures hold the work done
// inside sample() itself. The plugin imports pull in the statically linked QML modules the scene
// needs.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

namespace {

// The required properties have to arrive as initial properties under these same names; otherwise
// the root object is not created and the benchmark skips itself.
const char *kScene = R"(import QtQuick
import Pelko
import Pelko.App
Column {
    id: scene
    required property DashboardHints hints
    required property SecondaryControlsModel controls
    required property TrafficBarModel traffic
    width: 760
    DataStuckHintBanner { width: parent.width; hints: scene.hints }
    EnhancedHintBanner { width: parent.width; hints: scene.hints }
    SecondaryControls { width: parent.width; model: scene.controls }
    TrafficBar { width: parent.width; model: scene.traffic }
    SmartSwitchToast { width: parent.width; hints: scene.hints }
}
)";

// The order of the members matters, as they are destroyed from the last to the first: the view
// goes before the models it shows, the models before the container they were built on, and the
// container before the database and debouncer it was given as plain pointers.
struct Scene {
    QTemporaryDir dir;
    Database db{dir.filePath(QStringLiteral("database.sqlite"))};
    Debouncer debouncer;
    std::unique_ptr<StateContainer> container;
    StateCell<bool> dataStuck{true};
    StateCell<bool> enhanced{true};
    StateCell<std::optional<ConnectSwitchInfo>> notice;
    std::unique_ptr<DashboardHints> hints;
    std::unique_ptr<SecondaryControlsModel> controls;
    std::unique_ptr<TrafficBarModel> traffic;
    QQuickView view;
    qint64 trafficNotifies = 0;
    qint64 otherNotifies = 0;

    Scene() {
        StateContainerDeps deps;
        deps.database = &db;
        deps.debouncer = &debouncer;
        container = std::make_unique<StateContainer>(std::move(deps), Overrides{});
        hints = std::make_unique<DashboardHints>(*container, DashboardHints::Cells{dataStuck, enhanced, notice},
                                                 DashboardHints::Ports{});
        controls = std::make_unique<SecondaryControlsModel>(*container, SecondaryControlsModel::Ports{});
        traffic = std::make_unique<TrafficBarModel>(*container);
        // Connected before the scene loads, so the counters may already be above zero when the
        // first sample comes.
        countNotifies();

        const QString file = dir.filePath(QStringLiteral("Scene.qml"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(kScene);
        out.close();
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Must come before setSource(), which creates the root object. The variants hold plain
        // pointers; the models stay owned by this struct.
        view.setInitialProperties({{QStringLiteral("hints"), QVariant::fromValue(hints.get())},
                                   {QStringLiteral("controls"), QVariant::fromValue(controls.get())},
                                   {QStringLiteral("traffic"), QVariant::fromValue(traffic.get())}});
        view.setSource(QUrl::fromLocalFile(file));
    }

    // Every notify signal of the models' properties.
    void countNotifies() {
        auto other = [this] { ++otherNotifies; };
        auto bar = [this] { ++trafficNotifies; };
        for (auto signal : {&DashboardHints::dataStuckVisibleChanged, &DashboardHints::enhancedVisibleChanged,
                            &DashboardHints::smartSwitchNodeChanged, &DashboardHints::switchInfoChanged})
            QObject::connect(hints.get(), signal, other);
        for (auto signal : {&SecondaryControlsModel::modeChanged, &SecondaryControlsModel::tunOnChanged})
            QObject::connect(controls.get(), signal, other);
        for (auto signal : {&TrafficBarModel::upRateChanged, &TrafficBarModel::upTotalChanged,
                            &TrafficBarModel::downRateChanged, &TrafficBarModel::downTotalChanged})
            QObject::connect(traffic.get(), signal, bar);
    }

    // Walks the items below the root, hidden ones too, and returns an empty list if the scene did
    // not load. Two calls can be compared index by index as long as no item came or went in
    // between.
    QStringList texts() const {
        QStringList out;
        if (!view.rootObject()) return out;
        for (QQuickItem *item : view.rootObject()->findChildren<QQuickItem *>())
            if (item->metaObject()->indexOfProperty("text") >= 0) out.append(item->property("text").toString());
        return out;
    }

    // Sets a changed copy of the ring, or a new one of 30, instead of altering the one in the
    // cell. Consecutive samples differ in all four figures: i = 8 gives rates of 1,024 and 12,288
    // and totals of 8,388,608 and 67,108,864.
    void sample(qint64 i) {
        AppCells &app = container->app;
        Ring<Traffic> ring = app.trafficsProvider.value();
        auto next = std::make_shared<FixedList<Traffic>>(ring ? ring->copyWith() : FixedList<Traffic>(30));
        next->add(Traffic{1024 * (i % 7), 4096 * (i % 5)});
        // Qt holds back bindable property updates until the group ends, so a binding that reads
        // both cells sees one change, not two.
        Qt::beginPropertyUpdateGroup();
        app.trafficsProvider.set(next);
        app.totalTrafficProvider.set(Traffic{1024 * 1024 * i, 8 * 1024 * 1024 * i});
        Qt::endPropertyUpdateGroup();
    }
};

void BM_TrafficSample(benchmark::State &state) {
    Scene scene;
    if (!scene.view.rootObject()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    qint64 i = 1;
    qint64 textsChanged = 0;
    // Baselines, so that notifications from building the scene stay out of the averages.
    const qint64 trafficBefore = scene.trafficNotifies;
    const qint64 otherBefore = scene.otherNotifies;
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList before = scene.texts();
        state.ResumeTiming();
        scene.sample(i++);
        state.PauseTiming();
        const QStringList after = scene.texts();
        // Each differing pair adds one; entries past the shorter list are ignored.
        for (qsizetype k = 0; k < before.size() && k < after.size(); ++k) textsChanged += before[k] != after[k];
        state.ResumeTiming();
    }
    const double samples = double(state.iterations());
    state.counters["traffic_bar_notifies_per_sample"] = double(scene.trafficNotifies - trafficBefore) / samples;
    state.counters["other_notifies_per_sample"] = double(scene.otherNotifies - otherBefore) / samples;
    state.counters["texts_changed_per_sample"] = double(textsChanged) / samples;
}
BENCHMARK(BM_TrafficSample)->Iterations(600);

}  // namespace

int main(int argc, char **argv) {
    // Has to happen before QGuiApplication is constructed, which reads the variable; a platform
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
