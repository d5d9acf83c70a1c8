// The Listen target's document set, driven by hand-made stream messages: the cases the
// emulator never sends (resumed streams, deletes/removes, existence filters, target errors).
#include <QtTest>

#include "firebase/firestore/firestore_value.h"
#include "firebase/firestore/watch_state.h"

using namespace kolvex;
namespace v1 = google::firestore::v1;
using nlohmann::ordered_json;
using Kind = WatchState::Outcome::Kind;

namespace {

constexpr int kTarget = 2;
const std::string kPrefix = "projects/p/databases/(default)/documents/sets/";

v1::ListenResponse change(const std::string &id, const ordered_json &data, std::vector<int> targets = {kTarget},
                          std::vector<int> removed = {})
{
    v1::ListenResponse response;
    auto *c = response.mutable_document_change();
    c->mutable_document()->set_name(kPrefix + id);
    setFirestoreFields(c->mutable_document(), data);
    for (int t : targets)
        c->add_target_ids(t);
    for (int t : removed)
        c->add_removed_target_ids(t);
    return response;
}

v1::ListenResponse deleted(const std::string &id, std::vector<int> removed = {kTarget})
{
    v1::ListenResponse response;
    response.mutable_document_delete()->set_document(kPrefix + id);
    for (int t : removed)
        response.mutable_document_delete()->add_removed_target_ids(t);
    return response;
}

v1::ListenResponse removed(const std::string &id)
{
    v1::ListenResponse response;
    response.mutable_document_remove()->set_document(kPrefix + id);
    response.mutable_document_remove()->add_removed_target_ids(kTarget);
    return response;
}

v1::ListenResponse target(v1::TargetChange::TargetChangeType type, const std::string &token = {},
                          std::vector<int> targets = {kTarget})
{
    v1::ListenResponse response;
    auto *t = response.mutable_target_change();
    t->set_target_change_type(type);
    for (int id : targets)
        t->add_target_ids(id);
    t->set_resume_token(token);
    return response;
}

// The consistent point: NO_CHANGE for all targets, with a read time.
v1::ListenResponse global(const std::string &token = {})
{
    v1::ListenResponse response;
    response.mutable_target_change()->set_resume_token(token);
    response.mutable_target_change()->mutable_read_time()->set_seconds(1700000000);
    return response;
}

v1::ListenResponse filter(int count)
{
    v1::ListenResponse response;
    response.mutable_filter()->set_target_id(kTarget);
    response.mutable_filter()->set_count(count);
    return response;
}

QStringList ids(const QuerySnapshot &snapshot)
{
    QStringList list;
    for (const auto &doc : snapshot)
        list.append(doc.id);
    return list;
}

// Feeds messages; returns the outcome of the last one.
WatchState::Outcome feed(WatchState &state, const std::vector<v1::ListenResponse> &messages)
{
    WatchState::Outcome last;
    for (const auto &m : messages)
        last = state.apply(m);
    return last;
}

// A state that has raised {a, b, c} and holds resume token "t1".
WatchState listed()
{
    WatchState state(kTarget);
    state.streamStarted(false);
    feed(state, {target(v1::TargetChange::ADD), change("c", {{"n", 3}}), change("a", {{"n", 1}}),
                 change("b", {{"n", 2}}), target(v1::TargetChange::CURRENT, "t0"), global("t1")});
    return state;
}

}  // namespace

class WatchStateTest : public QObject {
    Q_OBJECT

private slots:
    void firstSnapshotWaitsForCurrentAndConsistentPoint();
    void sameContentRaisesNothing();
    void resumedStreamPatchesTheResult();
    void freshStreamReplacesTheResult();
    void removalsOfAllKinds_data();
    void removalsOfAllKinds();
    void otherTargetsAreIgnored();
    void existenceFilter();
    void targetRemovedWithCauseIsAnError();
    void droppedStreamForgetsPendingChanges();
};

void WatchStateTest::firstSnapshotWaitsForCurrentAndConsistentPoint()
{
    WatchState state(kTarget);
    state.streamStarted(false);
    QCOMPARE(feed(state, {target(v1::TargetChange::ADD), change("b", {{"n", 2}}), change("a", {{"n", 1}})}).kind,
             Kind::None);
    // A consistent point before the target is current raises nothing.
    QCOMPARE(state.apply(global("early")).kind, Kind::None);
    QCOMPARE(state.apply(target(v1::TargetChange::CURRENT, "t0")).kind, Kind::None);
    // A NO_CHANGE naming our target is not a consistent point.
    QCOMPARE(state.apply(target(v1::TargetChange::NO_CHANGE, "t0b")).kind, Kind::None);
    QVERIFY(state.resumeToken().empty());

    const auto outcome = state.apply(global("t1"));
    QCOMPARE(outcome.kind, Kind::Snapshot);
    QCOMPARE(ids(outcome.documents), (QStringList{"a", "b"}));
    QCOMPARE(outcome.documents[0].data(), (ordered_json{{"n", 1}}));
    QCOMPARE(outcome.documents[0].path, QString::fromStdString(kPrefix + "a"));
    QCOMPARE(state.resumeToken(), std::string("t1"));

    // An empty result is a result too.
    WatchState empty(kTarget);
    empty.streamStarted(false);
    const auto none = feed(empty, {target(v1::TargetChange::CURRENT), global()});
    QCOMPARE(none.kind, Kind::Snapshot);
    QVERIFY(none.documents.isEmpty());
}

void WatchStateTest::sameContentRaisesNothing()
{
    WatchState state = listed();
    QCOMPARE(state.apply(global("t2")).kind, Kind::None);
    // The whole result re-sent unchanged (what the emulator does on every write elsewhere).
    QCOMPARE(feed(state, {target(v1::TargetChange::RESET), change("a", {{"n", 1}}), change("b", {{"n", 2}}),
                          change("c", {{"n", 3}}), target(v1::TargetChange::CURRENT), global("t3")})
                 .kind,
             Kind::None);
    QCOMPARE(state.resumeToken(), std::string("t3"));
    // A document re-sent as it is.
    QCOMPARE(feed(state, {change("b", {{"n", 2}}), global("t4")}).kind, Kind::None);
    // A real change is raised.
    const auto outcome = feed(state, {change("b", {{"n", 20}}), global("t5")});
    QCOMPARE(outcome.kind, Kind::Snapshot);
    QCOMPARE(outcome.documents[1].data(), (ordered_json{{"n", 20}}));
}

void WatchStateTest::resumedStreamPatchesTheResult()
{
    WatchState state = listed();
    state.streamStarted(true);  // resumed from "t1": only what changed since comes
    const auto outcome = feed(state, {target(v1::TargetChange::ADD), change("d", {{"n", 4}}), deleted("a"),
                                      target(v1::TargetChange::CURRENT, "t2"), global("t3")});
    QCOMPARE(outcome.kind, Kind::Snapshot);
    QCOMPARE(ids(outcome.documents), (QStringList{"b", "c", "d"}));
    QCOMPARE(state.resumeToken(), std::string("t3"));
}

void WatchStateTest::freshStreamReplacesTheResult()
{
    WatchState state = listed();
    state.forgetResumeToken();
    state.streamStarted(false);
    // "b" is gone while we were away; a listing from scratch doesn't say so, it just lacks it.
    const auto outcome =
        feed(state, {change("a", {{"n", 1}}), change("c", {{"n", 3}}), target(v1::TargetChange::CURRENT), global()});
    QCOMPARE(outcome.kind, Kind::Snapshot);
    QCOMPARE(ids(outcome.documents), (QStringList{"a", "c"}));
}

void WatchStateTest::removalsOfAllKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("document_delete") << 0;
    QTest::newRow("document_delete without target ids") << 1;
    QTest::newRow("document_remove") << 2;
    QTest::newRow("document_change with removed_target_ids") << 3;
}

void WatchStateTest::removalsOfAllKinds()
{
    QFETCH(int, kind);
    WatchState state = listed();
    v1::ListenResponse message;
    switch (kind) {
    case 0: message = deleted("b"); break;
    case 1: message = deleted("b", {}); break;
    case 2: message = removed("b"); break;
    case 3: message = change("b", {{"n", 2}}, {}, {kTarget}); break;
    }
    QCOMPARE(state.apply(message).kind, Kind::None);
    const auto outcome = state.apply(global("t2"));
    QCOMPARE(outcome.kind, Kind::Snapshot);
    QCOMPARE(ids(outcome.documents), (QStringList{"a", "c"}));
}

void WatchStateTest::otherTargetsAreIgnored()
{
    WatchState state = listed();
    QCOMPARE(feed(state, {change("z", {{"n", 9}}, {7}), deleted("a", {7}), target(v1::TargetChange::RESET, {}, {7}),
                          global("t2")})
                 .kind,
             Kind::None);
    QCOMPARE(ids(state.documents()), (QStringList{"a", "b", "c"}));
}

void WatchStateTest::existenceFilter()
{
    WatchState state = listed();
    // Counts what the target would hold with the pending changes: 3 + "d" - "a".
    feed(state, {change("d", {{"n", 4}}), deleted("a")});
    QCOMPARE(state.apply(filter(3)).kind, Kind::None);
    // A removal we never heard of: the set can't be trusted any more.
    QCOMPARE(state.apply(filter(2)).kind, Kind::Relisten);
    // Listening again from scratch gives the true set.
    state.forgetResumeToken();
    state.streamStarted(false);
    const auto outcome =
        feed(state, {change("c", {{"n", 3}}), change("d", {{"n", 4}}), target(v1::TargetChange::CURRENT), global()});
    QCOMPARE(outcome.kind, Kind::Snapshot);
    QCOMPARE(ids(outcome.documents), (QStringList{"c", "d"}));
}

void WatchStateTest::targetRemovedWithCauseIsAnError()
{
    WatchState state(kTarget);
    state.streamStarted(false);
    v1::ListenResponse response = target(v1::TargetChange::REMOVE);
    response.mutable_target_change()->mutable_cause()->set_code(7);
    response.mutable_target_change()->mutable_cause()->set_message("Missing or insufficient permissions.");
    const auto outcome = state.apply(response);
    QCOMPARE(outcome.kind, Kind::Error);
    QCOMPARE(outcome.errorCode, 7);
    QCOMPARE(outcome.errorMessage, QStringLiteral("Missing or insufficient permissions."));
    // Without a cause the server just dropped the target: listen again.
    QCOMPARE(listed().apply(target(v1::TargetChange::REMOVE)).kind, Kind::Relisten);
}

void WatchStateTest::droppedStreamForgetsPendingChanges()
{
    WatchState state = listed();
    feed(state, {change("x", {{"n", 1}}), target(v1::TargetChange::CURRENT, "t9")});
    state.streamStarted(true);  // dropped before a consistent point; resumes from "t1"
    QCOMPARE(state.resumeToken(), std::string("t1"));
    const auto outcome = feed(state, {change("y", {{"n", 1}}), target(v1::TargetChange::CURRENT), global("t2")});
    QCOMPARE(outcome.kind, Kind::Snapshot);
    QCOMPARE(ids(outcome.documents), (QStringList{"a", "b", "c", "y"}));
}

QTEST_GUILESS_MAIN(WatchStateTest)
#include "tst_watch_state.moc"
