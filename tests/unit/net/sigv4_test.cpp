// The signer against the example requests AWS publishes with their signatures: the
// Signature Version 4 test suite's "get-vanilla" and "get-vanilla-query-order-key-case",
// and the S3 documentation's GET Object and PUT Object examples.
#include <gtest/gtest.h>

#include "net/sigv4.h"

namespace tavrin::net {
namespace {

const std::string kSuiteKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
const std::string kSuiteDate = "20150830T123600Z";
const std::string kS3Key = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
const std::string kS3Date = "20130524T000000Z";
const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct Example {
    const char* name;
    SigV4Request request;
    SigV4Scope scope;
    std::string date;
    std::string accessKey;
    std::string secretKey;
    std::string authorization;
};

std::vector<Example> examples() {
    return {
        {"get-vanilla",
         {"GET", "/", "", {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", kSuiteDate}}, kEmptyHash},
         {"us-east-1", "service"}, kSuiteDate, "AKIDEXAMPLE", kSuiteKey,
         "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
         "SignedHeaders=host;x-amz-date, "
         "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
        {"get-vanilla-query-order-key-case",
         {"GET", "/", "Param2=value2&Param1=value1",
          {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", kSuiteDate}}, kEmptyHash},
         {"us-east-1", "service"}, kSuiteDate, "AKIDEXAMPLE", kSuiteKey,
         "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
         "SignedHeaders=host;x-amz-date, "
         "Signature=b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
        {"S3 GET Object",
         {"GET", "/test.txt", "",
          {{"Host", "examplebucket.s3.amazonaws.com"}, {"Range", "bytes=0-9"},
           {"x-amz-content-sha256", kEmptyHash}, {"x-amz-date", kS3Date}},
          kEmptyHash},
         {"us-east-1", "s3"}, kS3Date, "AKIAIOSFODNN7EXAMPLE", kS3Key,
         "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
         "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
         "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"S3 PUT Object",
         {"PUT", "/test%24file.text", "",
          {{"Host", "examplebucket.s3.amazonaws.com"}, {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
           {"x-amz-date", kS3Date}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
           {"x-amz-content-sha256", sha256Hex("Welcome to Amazon S3.")}},
          sha256Hex("Welcome to Amazon S3.")},
         {"us-east-1", "s3"}, kS3Date, "AKIAIOSFODNN7EXAMPLE", kS3Key,
         "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
         "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
         "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
    };
}

TEST(SigV4, PublishedExamplesSignAsAwsDoes) {
    for (const auto& example : examples()) {
        EXPECT_EQ(authorizationHeader(example.request, example.scope, example.date, example.accessKey,
                                      example.secretKey),
                  example.authorization)
            << example.name << "\n" << canonicalRequest(example.request);
    }
}

TEST(SigV4, CanonicalRequestOfTheVanillaExample) {
    const auto all = examples();
    const auto& vanilla = all[0];
    EXPECT_EQ(canonicalRequest(vanilla.request),
              "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" + kEmptyHash);
    EXPECT_EQ(stringToSign(vanilla.request, vanilla.scope, vanilla.date),
              "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
              "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63");
}

TEST(SigV4, HeaderValuesAreTrimmedAndTheSecretNeverShows) {
    SigV4Request spaced{"GET", "/", "", {{"Host", "example.amazonaws.com"}, {"My-Header1", "  a   b   c  "}}, kEmptyHash};
    EXPECT_NE(canonicalRequest(spaced).find("my-header1:a b c\n"), std::string::npos);
    const auto header = authorizationHeader(spaced, {"us-east-1", "s3"}, kS3Date, "AKID", kS3Key);
    EXPECT_EQ(header.find(kS3Key), std::string::npos);
}

TEST(SigV4, ADifferentSecretGivesADifferentSignature) {
    const auto all = examples();
    const auto& example = all[2];
    EXPECT_NE(signature(example.request, example.scope, example.date, example.secretKey),
              signature(example.request, example.scope, example.date, example.secretKey + "x"));
}

}  // namespace
}  // namespace tavrin::net
