// The node selector card and its stand-ins rendered offscreen: the pacing of
// the provisioning steps, the card's layout on either side of 440 units, and
// a picture of every form in light and dark, compared with its reference.

#include "app/container_fixture.h"

#include "views/dashboard/selector/connection_trouble_model.h"
#include "views/dashboard/selector/node_delay_tester.h"
#include "views/dashboard/selector/node_selector_model.h"
#include "views/dashboard/selector/subscription_refresher.h"
#include "widgets/theme.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include "support/accessible_tree.h"
#include "support/event_loop.h"
#include "support/quick_heard.h"
#include "support/quick_showing.h"
#include "support/quick_view.h"
#include "widgets/control_state_accessible.h"
#include "dashboard/pictures.h"

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

template <class Pred>
bool waitUntil(Pred pred, int limitMs = 5000) {
    return spinUntil(pred, std::chrono::milliseconds(limitMs));
}

void settle(int ms = 300) { spinFor(std::chrono::milliseconds(ms)); }

// A window showing one QML text on the theme's background.
struct Stage {
    Stage(const QByteArray &qml, const QVariantMap &properties, int width, int height = 260) {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(u"qrc:/qt/qml/Pelko/App/stage.qml"_s));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!root) return;
        window.resize(width, height);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, height));
        window.show();
        settle();
    }
    ~Stage() { root.reset(); }
    // Through the visual tree: items a Repeater or Loader made are no QObject children.
    QQuickItem *find(const QString &name) const { return root ? findIn(root.get(), name) : nullptr; }
    static QQuickItem *findIn(QQuickItem *item, const QString &name) {
        if (item->objectName() == name) return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name)) return found;
        }
        return nullptr;
    }

    QQmlEngine engine;
    QQuickView window;
    std::unique_ptr<QQuickItem> root;
};

QByteArray provisioningQml() {
    return "import QtQuick\nimport Pelko\nimport Pelko.App\n"
           "Rectangle { color: Theme.scheme.surface; property int phase\n"
           "  ProvisioningCard { objectName: 'card'; x: 16; y: 16; width: parent.width - 32; phase: parent.phase } }";
}

// The card inside the window's direction scope, as the dashboard holds it.
QByteArray scopedProvisioningQml() {
    return "import QtQuick\nimport Pelko\nimport Pelko.App\n"
           "LayoutDirectionScope { id: stage; property int phase\n"
           "  Rectangle { anchors.fill: parent; color: Theme.scheme.surface }\n"
           "  ProvisioningCard { objectName: 'card'; x: 16; y: 16; width: stage.width - 32; phase: stage.phase } }";
}

// The card in each language (either direction), at 1.0 and the largest text,
// in each phase, handed to `look` with whether it reads right to left.
void eachCardLook(const std::function<void(Stage &, QQuickItem &card, bool rightToLeft)> &look) {
    struct Scale {
        ~Scale() { Theme::instance().setTextScale(1.0); }
    } scale;
    for (const char *language : {"en", "fa"}) {
        dashboard_pictures::Language direction(QString::fromLatin1(language));
        for (const double factor : {1.0, 1.4}) {
            Theme::instance().setTextScale(factor);
            for (const auto phase : {NodeSelectorModel::Active, NodeSelectorModel::Slow, NodeSelectorModel::Ready}) {
                SCOPED_TRACE(std::string(language) + " at " + std::to_string(factor) + " phase " +
                             std::to_string(int(phase)));
                Stage s(scopedProvisioningQml(), {{u"phase"_s, int(phase)}}, 400, 400);
                ASSERT_TRUE(s.root);
                QQuickItem *card = s.find(u"card"_s);
                ASSERT_TRUE(card);
                look(s, *card, QString::fromLatin1(language) == u"fa"_s);
            }
        }
    }
}

QRectF boxIn(const QQuickItem *item, const QQuickItem *in) {
    return item->mapRectToItem(in, QRectF(0, 0, item->width(), item->height()));
}

QByteArray selectorQml() {
    return "import QtQuick\nimport Pelko\nimport Pelko.App\n"
           "Rectangle { id: stage; color: Theme.scheme.surface\n"
           "  required property NodeSelectorModel model\n  required property SubscriptionRefresher refresher\n"
           "  required property ConnectionTroubleModel trouble\n  required property NodeDelayTester tester\n"
           "  property real cardWidth: width - 32\n"
           "  NodeSelectorCard { objectName: 'card'; x: 16; y: 16; width: stage.cardWidth; model: stage.model;\n"
           "    refresher: stage.refresher; trouble: stage.trouble; tester: stage.tester; dialogHost: host }\n"
           "  DialogHost { id: host } }";
}

QByteArray scopedSelectorQml() {
    QByteArray qml = selectorQml();
    qml.replace(
        "Rectangle { id: stage; color: Theme.scheme.surface\n",
        "LayoutDirectionScope { id: stage\n  Rectangle { anchors.fill: parent; color: Theme.scheme.surface }\n");
    return qml;
}

QString iconState(const Stage &s, int row) {
    QQuickItem *item = s.find(u"stepRow"_s + QString::number(row));
    if (!item) return u"<none>"_s;
    // The card's row states, in their order.
    static const QStringList names{u"done"_s, u"progress"_s, u"waiting"_s};
    return names.value(item->property("iconState").toInt(), u"<unknown>"_s);
}

bool timersIdle(const Stage &s) {
    QQuickItem *card = s.find(u"card"_s);
    if (!card) return false;
    for (QObject *child : card->children()) {
        if (child->inherits("QQmlTimer") && child->property("running").toBool()) return false;
    }
    return true;
}

// The card's services over fakes: nothing reaches a network.
struct Services {
    explicit Services(StateContainer &c) : model(c) {
        SubscriptionRefresher::Ports ports;
        ports.fetchSubscribeUrl = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        refresher = std::make_unique<SubscriptionRefresher>(c, ports);
        ConnectionTroubleModel::Ports repair;
        repair.repair = []() -> QCoro::Task<bool> { co_return false; };
        trouble = std::make_unique<ConnectionTroubleModel>(repair);
        NodeDelayTester::Ports delay;
        delay.url = u"http://check.test/generate_204"_s;
        tester = std::make_unique<NodeDelayTester>(delay);
    }
    QVariantMap properties() {
        return {{u"model"_s, QVariant::fromValue(&model)},
                {u"refresher"_s, QVariant::fromValue(refresher.get())},
                {u"trouble"_s, QVariant::fromValue(trouble.get())},
                {u"tester"_s, QVariant::fromValue(tester.get())}};
    }
    NodeSelectorModel model;
    std::unique_ptr<SubscriptionRefresher> refresher;
    std::unique_ptr<ConnectionTroubleModel> trouble;
    std::unique_ptr<NodeDelayTester> tester;
};

void showNodes(StateContainer &c, const QString &selected) {
    Group main;
    main.name = u"Main"_s;
    main.type = GroupType::Selector;
    main.all = {Proxy{u"Frankfurt DE 01 · Premium line with a long descriptive name"_s, u"Vmess"_s, std::nullopt},
                Proxy{u"US 2"_s, u"Vmess"_s, std::nullopt}};
    main.now = selected;
    c.app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{main}));
}

}  // namespace

TEST(ProvisioningCard, StepsFollowTheirTimersInPhaseActiveOnly) {
    QElapsedTimer clock;
    clock.start();
    Stage active(provisioningQml(), {{u"phase"_s, int(NodeSelectorModel::Active)}}, 760);
    ASSERT_TRUE(active.root);
    // Row 1 spins from 0.7 s to 1.9 s, row 2 from then on. Only the lower
    // bounds are the card's: on a loaded machine the window may be drawn,
    // and this loop woken, well after a timer fired.
    ASSERT_TRUE(waitUntil([&] { return iconState(active, 1) == u"progress"_s; }));
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_EQ(iconState(active, 0), u"done"_s);
    EXPECT_EQ(iconState(active, 2), u"waiting"_s);
    EXPECT_FALSE(active.find(u"stepRow2"_s)->property("emphasised").toBool());
    ASSERT_TRUE(waitUntil([&] { return iconState(active, 2) == u"progress"_s; }));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(iconState(active, 1), u"done"_s);
    EXPECT_TRUE(timersIdle(active));

    struct Case {
        const char *name;
        NodeSelectorModel::ProvisionPhase phase;
        QStringList icons;
        bool note;
    };
    for (const Case &tc : {Case{"slow", NodeSelectorModel::Slow, {u"done"_s, u"done"_s, u"progress"_s}, true},
                           Case{"ready", NodeSelectorModel::Ready, {u"done"_s, u"done"_s, u"done"_s}, false}}) {
        SCOPED_TRACE(tc.name);
        Stage s(provisioningQml(), {{u"phase"_s, int(tc.phase)}}, 760);
        ASSERT_TRUE(s.root);
        EXPECT_TRUE(timersIdle(s));
        EXPECT_EQ((QStringList{iconState(s, 0), iconState(s, 1), iconState(s, 2)}), tc.icons);
        EXPECT_EQ(Stage::findIn(s.find(u"stepRow2"_s), u"provisionSlowNote"_s)->isVisible(), tc.note);
        EXPECT_FALSE(s.find(u"provisionSubtitle"_s)->isVisible());
    }
}

// Every step row keeps its icon, its text and the slow note inside the card's
// inner space, in either direction and at the largest text; right to left the
// icon stands at the row's right end, before the text in reading order.
TEST(ProvisioningCard, StepRowsStayInsideTheCard) {
    eachCardLook([](Stage &s, QQuickItem &cardItem, bool rightToLeft) {
        QQuickItem *card = &cardItem;
        const QRectF inner = QRectF(0, 0, card->width(), card->height()).adjusted(18, 18, -18, -18);
        for (int index = 0; index < 3; ++index) {
            QQuickItem *row = s.find(u"stepRow"_s + QString::number(index));
            ASSERT_TRUE(row) << index;
            QQuickItem *icon = Stage::findIn(row, u"stepIcon"_s);
            QQuickItem *text = Stage::findIn(row, u"stepText"_s);
            QQuickItem *note = Stage::findIn(row, u"provisionSlowNote"_s);
            ASSERT_TRUE(icon && text && note);
            for (QQuickItem *part : {icon, text, note}) {
                if (!part->isVisible()) continue;
                const QRectF box = boxIn(part, card);
                EXPECT_GT(box.width(), 0) << index << " " << part->objectName().toStdString();
                EXPECT_TRUE(inner.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
                    << index << " " << part->objectName().toStdString() << " " << QDebug::toString(box).toStdString()
                    << " outside " << QDebug::toString(inner).toStdString();
            }
            if (rightToLeft) EXPECT_GT(boxIn(icon, card).left(), boxIn(text, card).right()) << index;
            else EXPECT_LT(boxIn(icon, card).right(), boxIn(text, card).left()) << index;
            if (note->isVisible()) {
                // After the text in reading order, never over it.
                EXPECT_FALSE(boxIn(note, card).intersects(boxIn(text, card))) << index;
            }
        }
    });
}

// What the card shows is what a screen reader hears: the subtitle, each step,
// the slow note and the footnote are nodes of the tree named by their texts.
TEST(ProvisioningCard, EveryTextShownIsHeard) {
    pelko::testing::a11y::activate();
    for (const auto phase : {NodeSelectorModel::Active, NodeSelectorModel::Slow, NodeSelectorModel::Ready}) {
        SCOPED_TRACE(int(phase));
        Stage s(scopedProvisioningQml(), {{u"phase"_s, int(phase)}}, 400, 400);
        ASSERT_TRUE(s.root);
        QStringList shown;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible()) return;
            // The card's own texts: the icons are glyphs named by their font.
            if (item->inherits("QQuickText") && !QByteArray(item->metaObject()->className()).startsWith("Icon_") &&
                !item->objectName().isEmpty() && !item->property("text").toString().isEmpty())
                shown.append(item->property("text").toString());
            for (QQuickItem *child : item->childItems()) collect(child);
        };
        collect(s.find(u"card"_s));
        EXPECT_GE(shown.size(), 5);
        const QList<pelko::testing::a11y::Node> nodes = pelko::testing::a11y::tree(s.window);
        for (const QString &text : shown) {
            const bool heard = std::any_of(nodes.begin(), nodes.end(), [&](const auto &n) { return n.name == text; });
            EXPECT_TRUE(heard) << text.toStdString() << " is not heard in\n" << pelko::testing::a11y::describe(nodes);
        }
    }
}

// In each phase and language, at the largest text too: every text the card
// shows (its half-transparent step lines included) is heard from the card's
// tree, and what the tree shows of the card is where it is drawn.
TEST(ProvisioningCard, EveryTextIsHeardWhereItIsShownInEachLanguage) {
    pelko::testing::a11y::activate();
    ControlStateAccessible::install();
    eachCardLook([](Stage &s, QQuickItem &card, bool) {
        const QStringList unheard = pelko::testing::quick::unheardTexts(card);
        EXPECT_TRUE(unheard.isEmpty()) << unheard.join(u'\n').toStdString();
        const QStringList wrong = pelko::testing::quick::falselyShown(s.window, &card);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    });
}

TEST(NodeSelectorCard, ButtonsMoveBelowUnder440) {
    ContainerFixture f;
    auto &c = f.c();
    showNodes(c, u"US 2"_s);
    Services services(c);
    Stage s(selectorQml(), services.properties(), 760);
    ASSERT_TRUE(s.root);
    ASSERT_TRUE(waitUntil([&] { return services.model.card() == SelectorCard::currentNode; }));
    ASSERT_TRUE(waitUntil([&] { return services.model.nodeText() == u"US 2"_s; }));
    EXPECT_TRUE(services.model.shown());

    QQuickItem *card = s.find(u"currentNodeCard"_s);
    QQuickItem *buttons = s.find(u"nodeButtons"_s);
    QQuickItem *text = s.find(u"currentNodeText"_s);
    ASSERT_TRUE(card && buttons && text);
    struct Case {
        qreal width;
        bool below;
    };
    for (const Case tc : {Case{439, true}, Case{440, false}}) {
        SCOPED_TRACE(tc.width);
        s.root->setProperty("cardWidth", tc.width);
        settle(100);
        ASSERT_EQ(card->width(), tc.width);
        const QRectF b = buttons->mapRectToItem(card, QRectF(0, 0, buttons->width(), buttons->height()));
        const QRectF t = text->mapRectToItem(card, QRectF(0, 0, text->width(), text->height()));
        EXPECT_EQ(b.top() >= t.bottom(), tc.below);
        if (tc.below) EXPECT_NEAR(b.right(), tc.width - 16, 0.5);  // at the end
        else EXPECT_LT(b.right(), tc.width - 16 - 22);             // before the chevron
        EXPECT_EQ(text->property("maximumLineCount").toInt() == 2, !tc.below);
    }

    // A tap on the card asks for the node page.
    int opened = 0;
    QObject::connect(&services.model, &NodeSelectorModel::nodePageRequested, [&] { ++opened; });
    QQuickItem *tap = s.find(u"currentNodeTap"_s);
    ASSERT_TRUE(tap);
    QMetaObject::invokeMethod(tap, "clicked");
    EXPECT_EQ(opened, 1);
}

TEST(NodeSelectorCard, PicturesOfEveryForm) {
    PELKO_PICTURES_ONLY();
    struct Form {
        const char *name;
        std::function<void(StateContainer &)> set;
        SelectorCard card;
    };
    const Form forms[] = {
        {"provisioning", [](StateContainer &c) { c.app.guestProvisioningProvider.set(true); },
         SelectorCard::provisioning},
        {"provision_slow",
         [](StateContainer &c) {
             c.app.guestProvisionOutcomeProvider.set(false);
             c.app.guestProvisioningProvider.set(true);
         },
         SelectorCard::provisionSlow},
        {"provision_ready",
         [](StateContainer &c) {
             c.app.guestProvisionOutcomeProvider.set(true);
             c.app.guestProvisioningProvider.set(true);
         },
         SelectorCard::provisionReady},
        {"fetching", [](StateContainer &c) { c.app.bootstrapFetchingProvider.set(true); }, SelectorCard::fetching},
        {"fetch_failed", [](StateContainer &c) { c.app.bootstrapFailedProvider.set(true); }, SelectorCard::fetchFailed},
        {"current_node",
         [](StateContainer &c) { showNodes(c, u"Frankfurt DE 01 · Premium line with a long descriptive name"_s); },
         SelectorCard::currentNode},
        {"no_nodes", [](StateContainer &) {}, SelectorCard::noNodes},
    };
    // The form on the stage, compared with `selector_<form><suffix>`.
    const auto picture = [](const Form &form, const QByteArray &qml, const QString &suffix) {
        ContainerFixture f;
        auto &c = f.c();
        form.set(c);
        Services services(c);
        Stage s(qml, services.properties(), 760, 760);
        ASSERT_TRUE(s.root);
        // The outcome forms: provisioning ends while the card is shown.
        if (form.card == SelectorCard::provisionSlow || form.card == SelectorCard::provisionReady)
            c.app.guestProvisioningProvider.set(false);
        ASSERT_TRUE(waitUntil([&] { return services.model.card() == form.card; }));
        dashboard_pictures::check(s.window, u"selector_"_s + QLatin1String(form.name) + suffix);
    };
    for (const bool dark : {false, true}) {
        Theme::instance().setDark(dark);
        for (const Form &form : forms) {
            SCOPED_TRACE(std::string(form.name) + (dark ? " dark" : " light"));
            picture(form, selectorQml(), QString());
        }
    }
    Theme::instance().setDark(false);
    // Right to left, the provisioning forms: the step icons at the right end.
    dashboard_pictures::Language persian(u"fa"_s);
    for (const Form &form : forms) {
        if (form.card != SelectorCard::provisioning && form.card != SelectorCard::provisionSlow &&
            form.card != SelectorCard::provisionReady)
            continue;
        SCOPED_TRACE(std::string(form.name) + " rtl");
        picture(form, scopedSelectorQml(), u"_rtl"_s);
    }
}
