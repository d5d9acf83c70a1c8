/*
 * Checks how a thrown error becomes a stored text, how a file name is taken from a URL and written
 * into a multipart upload, and how the answer to an add yields a CID. Qt Test runs a slot that has
 * a _data twin once per row of that twin, and QFETCH reads the columns back by name and type, so
 * the two must change together. The functions are called directly on literal values, and the slots
 * share no state. Two of the tables treat a null QString and an empty one as different
 * expectations, so QString() and "" must not be swapped in their rows.
 */
#include <QtTest>

#include "pinning/failure_text.h"
#include "pinning/pin_http_client.h"
#include "pinning/pin_service.h"
#include "store/database.h"

using namespace kolvex;

class TestFailureText : public QObject {
    Q_OBJECT

private slots:
    void recorded_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("stored");
        const QString ellipsis(QChar(0x2026));
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two code units
        QTest::newRow("short") << "Exception: x" << "Exception: x";
        // Line feeds are replaced one for one and not collapsed, so the two in a row leave two
        // spaces.
        QTest::newRow("line breaks become spaces") << "a\nb\n\nc" << "a b  c";
        QTest::newRow("carriage return kept") << "a\r\nb" << "a\r b";
        QTest::newRow("exactly 300") << QString(300, u'x') << QString(300, u'x');
        // The limit counts UTF-16 code units of the kept text, and the ellipsis comes on top: 301
        // units in, 300 plus the ellipsis out.
        QTest::newRow("301") << QString(301, u'x') << QString(300, u'x') + ellipsis;
        QTest::newRow("450") << QString(450, u'y') << QString(300, u'y') + ellipsis;
        // 299 letters and two line feeds make 301 units. The first line feed becomes the space at
        // index 299, the second falls past the cut and gives way to the ellipsis.
        QTest::newRow("line breaks counted after replacing") << QString(299, u'x') + "\n\n"
                                                             << QString(299, u'x') + " " + ellipsis;
        // The pair sits at indexes 299 and 300, so a cut at 300 would leave half a character. The
        // cut moves back to 299 instead.
        QTest::newRow("pair across the cut is kept whole, one unit earlier")
            << QString(299, u'x') + smile + "tail" << QString(299, u'x') + ellipsis;
        // Here the pair fills indexes 298 and 299 and ends exactly at the limit, so the cut must
        // not move back.
        QTest::newRow("pair ending at the cut kept") << QString(298, u'x') + smile + "tail"
                                                     << QString(298, u'x') + smile + ellipsis;
        QTest::newRow("pair just after the cut") << QString(300, u'x') + smile << QString(300, u'x') + ellipsis;
        QTest::newRow("300 with a pair at the end unchanged") << QString(298, u'x') + smile
                                                              << QString(298, u'x') + smile;
    }

    void recorded()
    {
        QFETCH(QString, raw);
        QFETCH(QString, stored);
        const QString actual = recordedFailureText(raw);
        QCOMPARE(actual, stored);
        // The extra unit is the ellipsis, which is added after the cut.
        QVERIFY(actual.size() <= kFailureTextLimit + 1);
        // back() needs a non-empty string, so the emptiness test has to come first.
        QVERIFY(!actual.isEmpty() && !actual.back().isHighSurrogate());
    }

    void textForms()
    {
        // Runs the callable and turns whatever it throws into text. The catch-all also takes
        // values that are not std::exception, and std::current_exception() has to be called while
        // the handler is active. If nothing is thrown the result is an empty string, which matches
        // none of the expectations below.
        auto formOf = [](auto &&thrower) {
            try {
                thrower();
            } catch (...) {
                return failureTextOf(std::current_exception());
            }
            return QString();
        };
        // A PinFailure gets the "Exception: " prefix, while the HttpError and DatabaseError
        // messages below pass through unchanged.
        QCOMPARE(formOf([] { throw PinFailure("CDN download failed (206)"); }),
                 QStringLiteral("Exception: CDN download failed (206)"));
        QCOMPARE(formOf([] { throw HttpError("HttpException [connection error]: Connection refused, uri=x"); }),
                 QStringLiteral("HttpException [connection error]: Connection refused, uri=x"));
        QCOMPARE(formOf([] { throw DatabaseError("disk I/O error"); }), QStringLiteral("disk I/O error"));
        // Only the error's category is compared, so the library may word the rest of its message
        // as it likes.
        QVERIFY(formOf([] { auto j = nlohmann::json::parse("nope"); (void)j; }).contains(u"parse_error"));
        // A thrown int has no what() to ask, so a fixed text takes its place.
        QCOMPARE(formOf([] { throw 42; }), QStringLiteral("Unknown error"));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");  // null: no file name
        // The query holds a slash too: splitting the whole URL text instead of its path would give
        // "c.png".
        QTest::newRow("last segment, query excluded") << "https://cdn.example/a/b.png?sig=1&x=/c.png" << "b.png";
        QTest::newRow("fragment excluded") << "https://cdn.example/a/b.png#frag" << "b.png";
        // The path is split before it is decoded. The %2F therefore becomes a slash inside the
        // name and does not start a new segment.
        QTest::newRow("percent-decoded") << "https://cdn.example/a/hello%20w%C3%B6rld%2Fx.png"
                                         << QString::fromUtf8("hello w\xC3\xB6rld/x.png");
        // A plus means a space in form data only, not in a URL path.
        QTest::newRow("plus stays") << "https://cdn.example/a+b.png" << "a+b.png";
        QTest::newRow("trailing slash gives an empty name") << "https://cdn.example/a/" << "";
        QTest::newRow("root path has no segment") << "https://cdn.example/" << QString();
        QTest::newRow("no path has no segment") << "https://cdn.example" << QString();
        QTest::newRow("no path, with query") << "https://cdn.example?x=a.png" << QString();
    }

    void fileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        const auto actual = uploadFileName(QUrl(url));
        // isNull() and not isEmpty(): the trailing slash row expects a name that is present but
        // empty.
        if (fileName.isNull()) {
            QVERIFY2(!actual, qPrintable(actual.value_or("?")));
        } else {
            QVERIFY(actual);
            QCOMPARE(*actual, fileName);
        }
    }

    void dispositionEscapes()
    {
        QCOMPARE(contentDispositionFileName(QStringLiteral("plain.png")), QByteArray("plain.png"));
        // The quote, CR and LF are percent-encoded because they could end the quoted value or the
        // header line. The backslash stays as it is.
        QCOMPARE(contentDispositionFileName(QStringLiteral("a\"b\r\nc\\d.png")), QByteArray("a%22b%0D%0Ac\\d.png"));
        QCOMPARE(contentDispositionFileName(QString::fromUtf8("\xC3\xA9.png")), QByteArray("\xC3\xA9.png"));

        // A hostile name can neither end the header nor start a part of its own.
        const QString hostile = QStringLiteral("x.png\"\r\nContent-Type: text/html\r\n\r\nboom\r\n--");
        const MultipartFile part = multipartFileBody(hostile, QByteArray("DATA"));
        // Lines end in CRLF, so each piece but the last keeps its "\r". The hostile name holds
        // four line feeds; had they got through unescaped, there would be eleven pieces and not
        // seven.
        const QList<QByteArray> lines = part.body.split('\n');
        QCOMPARE(lines.size(), 7);  // boundary, disposition, type, blank, data, end boundary, ""
        QVERIFY(lines[1].startsWith("Content-Disposition: form-data; name=\"file\"; filename=\"x.png%22%0D%0A"));
        // Two quotes around "file" and two around the file name. The name's own quote has become
        // %22.
        QCOMPARE(lines[1].count('"'), 4);
        QCOMPARE(lines[4], QByteArray("DATA\r"));
        QCOMPARE(lines[5], "--" + part.boundary + "--\r");
        QVERIFY(part.boundary.size() > 20);
        QVERIFY(multipartFileBody(hostile, "x").boundary != part.boundary);
    }

    void addAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        // An empty but non-null CID means the answer was decoded and held no usable hash, which is
        // not an error.
        QTest::addColumn<QString>("cid");    // expected CID, or null when decoding fails
        QTest::addColumn<QString>("error");  // part of the decoder's description
        QTest::newRow("one line") << QByteArray(R"({"Name":"a.png","Hash":"bafyX","Size":"3"})") << "bafyX" << "";
        // Only the first line is decoded, so bafyB is ignored, and the blanks and the "\r" around
        // the first object do no harm.
        QTest::newRow("first of several lines, trimmed")
            << QByteArray("  {\"Hash\":\"bafyA\"} \r\n{\"Hash\":\"bafyB\"}\n") << "bafyA" << "";
        QTest::newRow("no Hash") << QByteArray(R"({"Name":"a"})") << "" << "";
        QTest::newRow("null Hash") << QByteArray(R"({"Hash":null})") << "" << "";
        QTest::newRow("empty Hash") << QByteArray(R"({"Hash":""})") << "" << "";
        QTest::newRow("empty body") << QByteArray() << QString() << "parse_error";
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << QString() << "parse_error";
        // The text before the first line feed is empty. It is parsed as it stands and the reader
        // does not move on to the next line, hence the parse error.
        QTest::newRow("second line only holds it") << QByteArray("\n{\"Hash\":\"b\"}") << QString() << "parse_error";
        // This is valid JSON of the wrong shape, so it fails as a type error and not as a parse
        // error.
        QTest::newRow("array") << QByteArray("[1]") << QString() << "type_error";
        QTest::newRow("number Hash") << QByteArray(R"({"Hash":5})") << QString() << "type_error";
    }

    void addAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, cid);
        QFETCH(QString, error);
        // Must be isNull(): with isEmpty() the rows that expect an empty CID would be sent down
        // the path that waits for an exception.
        if (!cid.isNull()) {
            QCOMPARE(cidOfAddAnswer(body), cid);
            return;
        }
        try {
            (void)cidOfAddAnswer(body);
            QFAIL("no error");
        } catch (const nlohmann::json::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
        }
    }
};

// A core application without a GUI is enough here. The .moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_failure_text.moc"
