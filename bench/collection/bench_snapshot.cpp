// Decoding and converting one "sets" snapshot of 2,000 documents with 20 items each, as the
// Listen stream delivers it: wire bytes → stream messages → document set → SetDocument list.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "collection/collection_service.h"
#include "firebase/firestore/firestore_value.h"
#include "firebase/firestore/listen_call.h"
#include "firebase/firestore/watch_state.h"

using namespace kolvex;
namespace v1 = google::firestore::v1;
using nlohmann::ordered_json;

namespace {

// The goal line printed at the end spells out 2,000 documents and 20 items as plain text, so a
// change to kDocuments or kItems needs the same change there.
constexpr int kDocuments = 2000;
constexpr int kItems = 20;
// An odd count gives a true middle value: with 7 runs, median() picks index 3, the fourth
// smallest.
constexpr int kRuns = 7;

// The content depends on s alone, so every execution of the benchmark encodes the same documents.
ordered_json setData(int s)
{
    const std::string sid = std::to_string(s);
    ordered_json variants = ordered_json::array();
    for (int v = 0; v < 3; ++v)
        variants.push_back({{"variantId", "v" + std::to_string(v)},
                            {"title", "Variant " + std::to_string(v)},
                            {"imageUrl", "https://cdn.example.com/sets/" + sid + "/v" + std::to_string(v) + ".png"},
                            {"imageCid", "bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy"}});
    ordered_json items = ordered_json::array();
    for (int i = 0; i < kItems; ++i) {
        // The set number is part of the item id, so item 3 of set 7 becomes "7-3" and no two sets
        // share an item id or picture path.
        const std::string iid = sid + "-" + std::to_string(i);
        // Brace depth matters here: nlohmann makes an object of a braced list only when each
        // element is a pair starting with a string, and an array otherwise. The extra level around
        // contentFront makes it an array holding one object, while contentBack is a plain object.
        items.push_back(
            {{"itemId", "item-" + iid},
             {"title", "Item " + iid},
             {"contentFront",
              {{{"imageUrl", "https://cdn.example.com/items/" + iid + "/front.png"},
                {"imageCid", "bafkreidgvpkjawlxz6sffxzwgooowe5yt7i6wsyg236mfoks77nywkptdq"},
                {"backgroundImageUrl", "https://cdn.example.com/items/" + iid + "/bg.png"},
                {"backgroundImageCid", "bafkreie5cvv4h45feadgeuwhbcutmh6t2ceseocckahdoe6uat64zmz454"}}}},
             {"contentBack",
              {{"story", "A short story about item " + iid},
               {"art", {{"imageUrl", "https://cdn.example.com/items/" + iid + "/back.png"},
                        {"imageCid", "bafkreia4z3fstqdkrpixbkkcjbfbn3g2x6fvcvbmq6btbgzmxg3aoxhkpa"}}},
               {"rarity", 3}}},
             {"variantContentBack",
              {{"v1", {{"imageUrl", "https://cdn.example.com/items/" + iid + "/v1.png"},
                       {"imageCid", "bafkreif2pall7dybz7vecqka3zo24irdwabwdi4wc55jznaq75q7eaavvu"}}}}}});
    }
    return {{"title", "Set " + sid},
            {"imageUrl", "https://cdn.example.com/sets/" + sid + ".png"},
            {"imageCid", "bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku"},
            {"variants", variants},
            {"items", items}};
}

// The stream as bytes: ADD, one document_change per document, CURRENT, the consistent point.
std::vector<std::string> streamBytes()
{
    std::vector<std::string> messages;
    v1::ListenResponse add;
    add.mutable_target_change()->set_target_change_type(v1::TargetChange::ADD);
    // Target 2 has to match the id main() gives WatchState, here and in the messages below.
    add.mutable_target_change()->add_target_ids(2);
    messages.push_back(add.SerializeAsString());
    for (int s = 0; s < kDocuments; ++s) {
        v1::ListenResponse response;
        auto *change = response.mutable_document_change();
        // The fixed part of the name takes 54 characters, so with five digits and the terminator
        // 60 of the 96 bytes are used; document 42 ends in set-00042.
        char name[96];
        std::snprintf(name, sizeof name, "projects/bench/databases/(default)/documents/sets/set-%05d", s);
        change->mutable_document()->set_name(name);
        setFirestoreFields(change->mutable_document(), setData(s));
        change->add_target_ids(2);
        messages.push_back(response.SerializeAsString());
    }
    v1::ListenResponse current;
    current.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
    current.mutable_target_change()->add_target_ids(2);
    current.mutable_target_change()->set_resume_token("token");
    messages.push_back(current.SerializeAsString());
    // This change names no target and keeps the default NO_CHANGE type, so its read time holds for
    // the whole stream. It must stay last, because main() checks only the outcome of the final
    // message.
    v1::ListenResponse global;
    global.mutable_target_change()->mutable_read_time()->set_seconds(1700000000);
    messages.push_back(global.SerializeAsString());
    return messages;
}

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty; for an
// even count the upper of the two middle values is returned.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Encoded once, before any timer starts, so building the fixture is in none of the figures.
    const std::vector<std::string> messages = streamBytes();
    std::size_t bytes = 0;
    for (const auto &m : messages)
        bytes += m.size();

    // Per run: the stream thread's share (bytes → messages with decoded documents), the UI
    // thread's share (applying them to the document set up to the snapshot), then conversion.
    std::vector<double> decodeMs, applyMs, convertMs;
    std::size_t checksum = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        // Allocating the vector of received messages counts towards the decode share.
        timer.start();
        // As the Listen call reads each message off the stream.
        std::vector<ListenMessage> received(messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            v1::ListenResponseEncoded encoded;
            if (!encoded.ParseFromString(messages[i]) || !readListenResponse(encoded, received[i])) {
                std::fprintf(stderr, "bench_snapshot: message %zu does not parse\n", i);
                return 1;
            }
        }
        decodeMs.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        // A fresh state for each run makes every run add all the documents again instead of
        // updating known ones.
        WatchState state(2);
        state.streamStarted(false);
        // Overwritten by each message, so after the loop it holds what the last one produced.
        WatchState::Outcome outcome;
        for (auto &message : received)
            outcome = state.apply(message.response, message.document ? &*message.document : nullptr);
        applyMs.push_back(timer.nsecsElapsed() / 1e6);
        // Checked after the time is taken, so a run that skipped work cannot pass as a fast one.
        if (outcome.kind != WatchState::Outcome::Kind::Snapshot || outcome.documents.size() != kDocuments) {
            std::fprintf(stderr, "bench_snapshot: no snapshot of %d documents\n", kDocuments);
            return 1;
        }

        timer.restart();
        const QList<SetDocument> sets = setsFromSnapshot(outcome.documents);
        convertMs.push_back(timer.nsecsElapsed() / 1e6);
        for (const auto &set : sets)
            checksum += static_cast<std::size_t>(set.items.size());
    }
    // 7 runs of 2,000 sets with 20 items must add up to 280,000. Summing the items also makes use
    // of each conversion's result, outside the timed part.
    if (checksum != static_cast<std::size_t>(kRuns) * kDocuments * kItems) {
        std::fprintf(stderr, "bench_snapshot: wrong item count\n");
        return 1;
    }

    // Each phase gets its own median, so the total below is a sum of medians and may match no
    // single run.
    const double decode = median(decodeMs);
    const double apply = median(applyMs);
    const double convert = median(convertMs);
    const auto line = [](const char *what, double ms) {
        std::printf("[bench]   %-44s %8.1f ms %8.1f us/document\n", what, ms, ms * 1000 / kDocuments);
    };
    std::printf("[bench] snapshot of %d set documents x %d items, %.1f MB on the wire, median of %d runs\n",
                kDocuments, kItems, bytes / 1e6, kRuns);
    line("decode: bytes -> documents (stream thread)", decode);
    line("apply: documents -> snapshot (UI thread)", apply);
    line("convert: snapshot -> SetDocument (UI thread)", convert);
    const double total = decode + apply + convert;
    line("total", total);
    // A total of 100 ms gives 50 us per document, which still meets the goal.
    const double usPerDocument = total * 1000 / kDocuments;
    std::printf("[goal] snapshot, 2,000 set documents x 20 items | %.1f us/document (%.0f MB/s) | <= 50 us/document | %s\n",
                usPerDocument, bytes / 1e6 / (total / 1000), usPerDocument <= 50 ? "met" : "MISSED");
    // A missed goal is only printed; exit status 1 is kept for messages that fail to parse and for
    // wrong results.
    return 0;
}
