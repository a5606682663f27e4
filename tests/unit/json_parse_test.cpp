/*
 * Checks the bounded JSON reader against nlohmann's Json::parse. Accepted text must read back the
 * same, with members in their written order and a repeated key holding its first position but its
 * last value. Nesting past 64 levels, numbers too large for a double, trailing text, truncated
 * text and invalid UTF-8 are refused. tryParseBoundedJson signals refusal with an empty result,
 * while parseBoundedJson throws JsonTooDeep for depth and Json::parse_error for the rest.
 * JsonObjectBuilder, by contrast, keeps the first value of a repeated key.
 */
#include "core/base/json_parse.h"

#include <QTest>

using namespace dorvo;

namespace {
// {"0":0,"1":1,…} with `count` members, then `tail` before the closing brace.
QByteArray objectOf(int count, const QByteArray& tail = {})
{
    // objectOf(2, ",\"x\":1") gives {"0":0,"1":1,"x":1}; only the first member goes without a
    // leading comma.
    QByteArray text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return text + tail + "}";
}
} // namespace

class JsonParseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What is read back, written out again; or "error" for text that is refused.
    void readsAsNlohmannDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("read");
        QTest::newRow("members keep their order") << QByteArray(R"({"b":1,"a":[true,null,1.5,"s",-2]})")
                                                  << QByteArray(R"({"b":1,"a":[true,null,1.5,"s",-2]})");
        QTest::newRow("a repeated key: first place, last value")
            << QByteArray(R"({"a":1,"b":2,"a":{"c":3}})") << QByteArray(R"({"a":{"c":3},"b":2})");
        // Twelve members, then "3" again: the expected text is the plain twelve with the value of
        // "3" replaced where it stood.
        QTest::newRow("a repeated key in a large object")
            << objectOf(12, R"(,"3":"again")") << objectOf(12).replace("\"3\":3", "\"3\":\"again\"");
        QTest::newRow("repeated keys in nested objects")
            << QByteArray(R"([{"x":1,"x":2},{"x":3}])") << QByteArray(R"([{"x":2},{"x":3}])");
        QTest::newRow("a lone value") << QByteArray("42") << QByteArray("42");
        QTest::newRow("64 deep") << QByteArray(64, '[') + QByteArray(64, ']')
                                 << QByteArray(64, '[') + QByteArray(64, ']');
        // 64 levels of nesting are read; one level more is refused.
        QTest::newRow("65 deep") << QByteArray(65, '[') + QByteArray(65, ']') << QByteArray("error");
        // 200000 opening brackets with no closers are refused, like the 65-deep case.
        QTest::newRow("deep object") << QByteArray(200000, '[') << QByteArray("error");
        QTest::newRow("a number beyond a double") << QByteArray("[1e999]") << QByteArray("error");
        QTest::newRow("text after the value") << QByteArray("{} x") << QByteArray("error");
        QTest::newRow("cut short") << QByteArray(R"({"a":)") << QByteArray("error");
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\"]") << QByteArray("error");
    }
    void readsAsNlohmannDoes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, read);
        const auto json = tryParseBoundedJson(text);
        QCOMPARE(json ? QByteArray::fromStdString(json->dump()) : QByteArray("error"), read);
        // Accepted text must also equal what the unbounded Json::parse makes of the same bytes.
        if (json)
            QVERIFY(*json == Json::parse(text.constBegin(), text.constEnd()));
    }

    void tooDeepIsItsOwnRefusal()
    {
        // Depth has its own exception type, distinct from the Json::parse_error that truncated
        // text raises below.
        QVERIFY_THROWS_EXCEPTION(JsonTooDeep, parseBoundedJson(QByteArray(65, '[') + QByteArray(65, ']')));
        QVERIFY_THROWS_EXCEPTION(Json::parse_error, parseBoundedJson("[1,"));
    }

    // Large objects are read whole (the reader appends members rather than looking each up).
    void aLargeObjectIsReadWhole()
    {
        // 200000 members plus a repeat of "7": the size stays 200000, and "7" keeps position seven
        // with its last value, "last".
        const auto json = parseBoundedJson(objectOf(200000, R"(,"7":"last")"));
        QCOMPARE(json.size(), size_t(200000));
        QCOMPARE(json.at("199999").get<int>(), 199999);
        QCOMPARE(json.at("7").get<std::string>(), std::string("last"));
        QCOMPARE(std::next(json.begin(), 7).key(), std::string("7"));
    }

    void objectBuilderKeepsOrderAndTheFirstOfARepeatedKey()
    {
        // Unlike the parser, the builder keeps the first value of a repeated key: "b" stays 1 and
        // the later add is dropped.
        JsonObjectBuilder builder(3);
        builder.add("b", 1);
        builder.add("a", 2);
        builder.add("b", 3);
        QCOMPARE(builder.take().dump(), std::string(R"({"b":1,"a":2})"));
    }
};

QTEST_GUILESS_MAIN(JsonParseTest)
#include "json_parse_test.moc"
