#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

#include "firebase/firestore/proto/firestore_v1.grpc.pb.h"

namespace kolvex::test {

// The emulator the ctest fixture started ("127.0.0.1:PORT"), read from
// $KOLVEX_FIRESTORE_EMULATOR_STATE/host; empty when there is none.
QString sharedEmulatorHost();

// A project id nobody else in this test run uses.
QString uniqueProjectId(const QString &prefix);

// An emulator of a test's own (started and stopped with the fixture script), for tests that
// stop it under a live query.
class PrivateEmulator {
public:
    PrivateEmulator();
    ~PrivateEmulator();
    // Starts on port (0: a free one); returns false with the script's output in log().
    bool start(quint16 port = 0);
    void stop();
    QString host() const { return m_host; }
    quint16 port() const;
    QString log() const { return m_log; }

private:
    QString m_stateDir;
    QString m_host;
    QString m_log;
};

// Writes and clears test data as the project's owner (bypassing security rules), over
// Commit and the emulator's REST endpoint.
class EmulatorAdmin {
public:
    explicit EmulatorAdmin(const QString &host);
    ~EmulatorAdmin();
    // path like "sets/s1"; data an object. Throws std::runtime_error when the write fails.
    void setDocument(const QString &projectId, const QString &path, const nlohmann::ordered_json &data);
    // The same with Firestore values as they are (timestamps, bytes, ...); the name is set from path.
    void setRawDocument(const QString &projectId, const QString &path, google::firestore::v1::Document document);
    void deleteDocument(const QString &projectId, const QString &path);
    // DELETE /emulator/v1/projects/{id}/databases/(default)/documents
    void clearProject(const QString &projectId);

private:
    void commit(const QString &projectId, const google::firestore::v1::Write &write);
    QString m_host;
    std::unique_ptr<google::firestore::v1::Firestore::Stub> m_stub;
};

}  // namespace kolvex::test
