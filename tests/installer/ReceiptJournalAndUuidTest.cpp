/*
 * Pins down the small formats the installer depends on: SHA-256 text, the receipt, the journal and
 * UUID names. Records are encoded and decoded again, and hand-written JSON covers what the
 * encoders would not produce. The receipt tests separate two kinds of failure: a well-formed
 * document with unacceptable values gets the installer's message, a misshapen one the decoder's
 * own error.
 */
#include "InstallerFixtures.h"

#include "installer/InstallError.h"
#include "installer/InstallPaths.h"
#include "installer/Journal.h"
#include "installer/Receipt.h"
#include "installer/Sha256.h"
#include "installer/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tonvik {
namespace {

using fixture::bytes;

const std::string hashA(64, 'a');
// Uses every hex digit, so a round trip covers more than the single repeated letter of the other
// hash.
const std::string hashB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string invalidRecord =
    "The Tonvik installation record is invalid. No files were changed.";

TEST(Sha256, GivesTheStandardDigestInLowerCaseHex) {
    EXPECT_EQ(sha256(bytes("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256(bytes("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256(Bytes(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // No content gives no hash. This keeps a file that does not exist apart from an empty one,
    // which has the digest checked first above.
    EXPECT_EQ(sha256(std::optional<Bytes>()), std::nullopt);
    EXPECT_EQ(sha256(std::optional<Bytes>(bytes("abc"))), sha256(bytes("abc")));
}

TEST(Receipt, RoundTripsAsCompactJson) {
    const Receipt receipt{
        1, "0.99", {{std::string(libraryPath), hashA}, {std::string(normGainPath), hashB}}};
    const Bytes encoded = encodeReceipt(receipt);
    const std::string text(encoded.begin(), encoded.end());
    // The test can look for blanks in the whole text because the two paths used here contain none;
    // the template's path does, and would break the check.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    EXPECT_NE(text.find("\"schema\":1"), std::string::npos);
    EXPECT_EQ(decodeReceipt(encoded), receipt);
}

TEST(Receipt, RefusesRecordsThisInstallerNeverWrites) {
    // The schema is inserted without quotes and so arrives as a number; the hashes are inserted as
    // ready-made JSON members.
    const auto record = [](const std::string& schema, const std::string& hashes) {
        return bytes("{\"schema\":" + schema + ",\"version\":\"0.99\",\"hashes\":{" + hashes +
                     "}}");
    };
    const std::string library = "\"" + std::string(libraryPath) + "\":";
    // After a wrong schema and an empty list come two paths a receipt may not list: the old probe
    // and the receipt itself. The last four hashes are one digit short, one too long, of the right
    // length but with a capital letter, and with a letter that is no hex digit.
    const std::string cases[][2] = {
        {"2", library + "\"" + hashA + "\""},
        {"1", ""},
        {"1", "\"UserPlugins/reaper_tonvik_probe.dylib\":\"" + hashA + "\""},
        {"1", "\"Tonvik/install-manifest-mac.json\":\"" + hashA + "\""},
        {"1", library + "\"" + std::string(63, 'a') + "\""},
        {"1", library + "\"" + std::string(65, 'a') + "\""},
        {"1", library + "\"" + std::string(63, 'a') + "A\""},
        {"1", library + "\"" + std::string(63, 'a') + "g\""},
    };
    for (const auto& [schema, hashes] : cases) {
        try {
            decodeReceipt(record(schema, hashes));
            ADD_FAILURE() << "accepted " << hashes;
        } catch (const InstallError& error) {
            EXPECT_EQ(error.what(), invalidRecord) << hashes;
        }
    }
}

// These documents fail by shape or type, before the values can be judged, so the message that
// calls the record invalid would be misleading.
TEST(Receipt, PassesTheDecodersOwnErrorForAMisshapenDocument) {
    const std::string hashes =
        "\"hashes\":{\"" + std::string(libraryPath) + "\":\"" + hashA + "\"}";
    const std::string cases[] = {
        "not json",
        "{\"schema\":1," + hashes + "}",                          // no version
        "{\"schema\":\"1\",\"version\":\"0.99\"," + hashes + "}", // schema as text
        "{\"schema\":1.5,\"version\":\"0.99\"," + hashes + "}",
        "{\"schema\":1,\"version\":\"0.99\",\"hashes\":[]}",
        "{\"schema\":1,\"version\":\"0.99\",\"hashes\":{\"" + std::string(libraryPath) + "\":7}}",
        "[1]",
    };
    for (const std::string& text : cases) {
        try {
            decodeReceipt(bytes(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const InstallError& error) {
            ADD_FAILURE() << "refused with our message " << text;
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()), invalidRecord);
        }
    }
}

// The record also names an older version and only one file, and is still accepted: a receipt need
// not list every installed file.
TEST(Receipt, IgnoresKeysItDoesNotKnow) {
    const Receipt receipt =
        decodeReceipt(bytes("{\"schema\":1,\"version\":\"0.98\",\"extra\":[],"
                            "\"hashes\":{\"" +
                            std::string(templatePath) + "\":\"" + hashB + "\"}}"));
    EXPECT_EQ(receipt, (Receipt{1, "0.98", {{std::string(templatePath), hashB}}}));
}

TEST(Journal, LeavesAbsentHashesOutAndReadsThemBack) {
    // The three changes are the three kinds there are to tell apart: only a new hash means a file
    // created, only an old hash a file deleted, and both a file replaced.
    const Journal journal{1,
                          "0F8FAD5B-D9CB-469F-A165-70867728950E",
                          {{std::string(libraryPath), std::nullopt, hashA, "0.bak"},
                           {std::string(legacyPath), hashB, std::nullopt, "1.bak"},
                           {std::string(receiptPath), hashA, hashB, "2.bak"}},
                          {}};
    const Bytes encoded = encodeJournal(journal);
    const std::string text(encoded.begin(), encoded.end());
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(text.find("madeFolders"), std::string::npos); // as a run making no folder wrote it
    EXPECT_EQ(decodeJournal(encoded), journal);

    Journal madeFolders = journal;
    madeFolders.madeFolders = {"Effects", "Tonvik/Factory Preset Templates"};
    EXPECT_EQ(decodeJournal(encodeJournal(madeFolders)), madeFolders);

    // An explicit null reads the same as a key left out, and an unknown key is ignored. The
    // decoder also takes "d" and "p" as they are, so it does not itself check the folder name or
    // the path.
    const Journal withNulls = decodeJournal(
        bytes("{\"schema\":1,\"directory\":\"d\",\"changes\":[{\"path\":\"p\",\"backup\":\"0.bak\","
              "\"oldHash\":null,\"newHash\":null,\"other\":1}]}"));
    EXPECT_EQ(withNulls.changes, (std::vector<Change>{{"p", std::nullopt, std::nullopt, "0.bak"}}));
}

// Unlike the hashes, these members have no meaning when absent, so a missing or mistyped one must
// throw. The last two cases require the same of the directory and of a list of changes.
TEST(Journal, RequiresPathAndBackupOfEveryChange) {
    const std::string cases[] = {
        "{\"schema\":1,\"directory\":\"d\",\"changes\":[{\"path\":\"p\"}]}",
        "{\"schema\":1,\"directory\":\"d\",\"changes\":[{\"backup\":\"0.bak\"}]}",
        "{\"schema\":1,\"directory\":\"d\",\"changes\":[{\"path\":\"p\",\"backup\":0}]}",
        "{\"schema\":1,\"directory\":\"d\",\"changes\":[7]}",
        "{\"schema\":1,\"changes\":[]}",
        "{\"schema\":1,\"directory\":\"d\",\"changes\":{}}",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW(decodeJournal(bytes(text)), std::exception) << text;
    }
}

TEST(Uuid, FreshNamesAreCanonicalUpperCaseAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = randomUuidText();
        ASSERT_TRUE(isUuidText(uuid)) << uuid;
        EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos) << uuid;
        // Position 14 follows the groups of 8 and 4 digits and their two hyphens. It holds the
        // version digit, and 4 marks a random UUID.
        EXPECT_EQ(uuid[14], '4') << uuid;
        seen.insert(uuid);
    }
    // The set drops repeated names, so 100 entries mean that all 100 were different.
    EXPECT_EQ(seen.size(), 100u);
}

// The refused texts include one without hyphens, one a digit short, one a digit long, one with an
// underscore for a hyphen and one with a "g". The text made of ".." steps matters because such a
// name, used as a folder, would lead out of its parent.
TEST(Uuid, RecognisesEitherCaseAndNothingElse) {
    EXPECT_TRUE(isUuidText("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_TRUE(isUuidText("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    for (const char* text :
         {"", "0f8fad5bd9cb469fa16570867728950e", "0f8fad5b-d9cb-469f-a165-70867728950",
          "0f8fad5b-d9cb-469f-a165-70867728950e0", "0f8fad5b-d9cb-469f-a165_70867728950e",
          "0g8fad5b-d9cb-469f-a165-70867728950e", "../../../../../../../../../../../tmp",
          "{0f8fad5b-d9cb-469f-a165-70867728}"}) {
        EXPECT_FALSE(isUuidText(text)) << text;
    }
}

} // namespace
} // namespace tonvik
