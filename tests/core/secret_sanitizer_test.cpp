#include "core/secret_sanitizer.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace quillmarsh;

// Readable failure output for QString values.
void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

struct MaskCase {
    const char *input;
    const char *expected;
};

class SecretSanitizerTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretSanitizerTest, MasksSecretValuesAndKeepsTheRest) {
    EXPECT_EQ(SecretSanitizer::sanitize(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SecretSanitizerTest,
    ::testing::Values(
        // Query and form bodies, any case, several keys in one text.
        MaskCase{"GET /auth/cb?code=4711&state=x", "GET /auth/cb?code=***&state=x"},
        MaskCase{"/r?Access_Token=a.b-c&refresh-token=r1&PASSWORD=hunter2 done",
                 "/r?Access_Token=***&refresh-token=***&PASSWORD=*** done"},
        MaskCase{"token=abc#frag", "token=***#frag"},
        // The short password keys.
        MaskCase{"login?user=u&passwd=s3cret&PWD=x1 ok", "login?user=u&passwd=***&PWD=*** ok"},
        MaskCase{R"({"db_pwd":"p","Passwd": "q","user":"u"})", R"({"db_pwd":"***","Passwd": "***","user":"u"})"},
        // Headers.
        MaskCase{"Authorization: Bearer eyJhbGciOi.eyJzdWIi.sig==", "Authorization: Bearer ***"},
        MaskCase{"authorization: bearer abc, next", "authorization: bearer ***, next"},
        MaskCase{"Authorization: Basic dXNlcjpwYXNz", "Authorization: Basic ***"},
        MaskCase{"AUTHORIZATION: rawvalue kept-word", "AUTHORIZATION: *** kept-word"},
        MaskCase{"x-access-token: t0k3n\nnext line", "x-access-token: ***\nnext line"},
        // JSON, with escapes inside a value, and JSON escaped into a string.
        MaskCase{
            R"({"accessToken":"a\"b\\c","refresh_token": "r","password":"p","code":"123456","name":"n"})",
            R"({"accessToken":"***","refresh_token": "***","password":"***","code":"***","name":"n"})"},
        MaskCase{R"(body: "{\"AccessToken\":\"abc\",\"user\":\"u\"}")",
                 R"(body: "{\"AccessToken\":\"***\",\"user\":\"u\"}")"},
        MaskCase{R"({"Authorization":"Basic xyz"})", R"({"Authorization":"***"})"},
        // Texts that only look similar stay readable.
        MaskCase{"statusCode=401 error_code=7 passcode: none", "statusCode=401 error_code=7 passcode: none"},
        MaskCase{R"({"code":200,"tokens":3,"message":"bad code"})",
                 R"({"code":200,"tokens":3,"message":"bad code"})"},
        MaskCase{"读取设备ID失败", "读取设备ID失败"}));
