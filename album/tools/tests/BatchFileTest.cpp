// Batch files: the exact bytes of a saved chain and the parser's answers to
// good, odd and broken files.
#include "album/tools/BatchFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One entry as a record holds it: a kind number, then name and value as text.
struct Param {
    uint32_t kind;
    std::string name, value;
};

// Writes v in little-endian order: 19 becomes 13 00 00 00.
void Put32(std::vector<BYTE>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Text is a 16-bit little-endian length followed by the bytes, with no terminator.
void PutText(std::vector<BYTE>& out, const std::string& s)
{
    out.push_back(static_cast<BYTE>(s.size()));
    out.push_back(static_cast<BYTE>(s.size() >> 8));
    out.insert(out.end(), s.begin(), s.end());
}

// A record is a 4-byte total length, a 4-byte action id, a 1-byte entry count, then the entries.
// The length counts its own four bytes, so a record with no entries is 9 bytes.
std::vector<BYTE> Record(uint32_t id, const std::vector<Param>& params)
{
    std::vector<BYTE> r;
    // A placeholder for the length, filled in below once the size is known.
    Put32(r, 0);
    Put32(r, id);
    r.push_back(static_cast<BYTE>(params.size()));
    for (const Param& p : params) {
        Put32(r, p.kind);
        PutText(r, p.name);
        PutText(r, p.value);
    }
    const uint32_t n = static_cast<uint32_t>(r.size());
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<BYTE>(n >> (8 * i));
    return r;
}

// Concatenates records into the bytes of a whole file.
std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Save's entries as written with their defaults. Below, kind 0 is used for wide integers, 2 for
// list values such as Jpeg or true, and 4 for numbers such as quality and amount.
const std::vector<Param> kSaveDefaults = {
    {2, "Format", "Jpeg"},
    {4, "Quality if JPEG", "95"},
    {2, "Keep EXIF info", "true"},
    {2, "High Quality Color(Large Size)", "true"},
    {2, "Rename only", "No"},
};

class BatchFileTest : public ::testing::Test {
protected:
    // A program folder that does not exist yields only the built-in actions; see the list checked
    // near the end.
    void SetUp() override { shelf::BuildActionTable("/nonexistent-quillo-program/", table, resources); }
    // Ids of the selected actions, in table order.
    std::vector<int> Selected() const
    {
        std::vector<int> ids;
        for (const auto& a : table)
            if (a.selected)
                ids.push_back(a.id);
        return ids;
    }
    shelf::ActionTable table;
    shelf::BatchResources resources;
};

TEST_F(BatchFileTest, RotateLeftAndSaveGiveTheExactBytes)
{
    // Save is selected by default, so it is written as well, after Rotate left.
    shelf::FindAction(table, shelf::kRotateLeft)->selected = 1;
    const auto bytes = shelf::SerializeBatch(table);
    // Rotate left has no settings: a bare 9-byte record with id 0.
    const auto expected = Join({Record(0, {}), Record(19, kSaveDefaults)});
    EXPECT_EQ(bytes, expected);
    // The size guard keeps the index off an empty result.
    EXPECT_EQ(bytes.size() >= 9 ? bytes[0] : 0, 9);
}

TEST_F(BatchFileTest, HeadingRowsAreNotWrittenAndResizeRoundTrips)
{
    shelf::BatchAction* resize = shelf::FindAction(table, shelf::kResizeByLongSide);
    resize->selected = 1;
    static_cast<shelf::IntParam*>(resize->Find("Long side"))->number = 1600;
    static_cast<shelf::EnumParam*>(resize->Find("Enlarge: Keep Edge"))->index = 1;
    const auto bytes = shelf::SerializeBatch(table);
    // Enlarge index 1 is written as "false". Only these four settings follow "Long side", because
    // heading rows are left out.
    const auto expected = Join({Record(6, {{0, "Long side", "1600"}, {2, "Enlarge: Keep Edge", "false"},
                                           {4, "Scale down: Details", "90"}, {4, "Scale down: Sharpen", "20"}}),
                                Record(19, kSaveDefaults)});
    EXPECT_EQ(bytes, expected);

    shelf::ActionTable fresh;
    shelf::BatchResources res;
    shelf::BuildActionTable("/nonexistent-quillo-program/", fresh, res);
    // 1 means loaded. Save comes back selected because the file holds its record.
    ASSERT_EQ(shelf::ParseBatchFile(fresh, bytes.data(), bytes.size()), 1);
    EXPECT_EQ(shelf::FindAction(fresh, shelf::kResizeByLongSide)->Int("Long side"), 1600);
    EXPECT_EQ(shelf::FindAction(fresh, shelf::kResizeByLongSide)->Index("Enlarge: Keep Edge"), 1);
    EXPECT_TRUE(shelf::FindAction(fresh, shelf::kSave)->selected);
}

struct ParseCase {
    const char* name;
    std::vector<BYTE> bytes;
    int result;
    std::vector<int> selected;
};

// Drops the last drop bytes to make a truncated file.
std::vector<BYTE> Cut(std::vector<BYTE> bytes, size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Overwrites the length field so that it disagrees with the record's contents.
std::vector<BYTE> WithLength(std::vector<BYTE> record, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<BYTE>(length >> (8 * i));
    return record;
}

std::vector<ParseCase> ParseCases()
{
    const auto save = Record(19, kSaveDefaults);
    const auto rotate = Record(0, {});
    const auto quality = [](const char* v) { return Record(19, {{4, "Quality if JPEG", v}}); };
    // A name length that runs past the record's end.
    auto longName = Record(10, {{4, "Amount", "50"}});
    // Offset 13 (the 9-byte head plus the 4-byte kind) is the low byte of the name's length. 0x40
    // = 64 runs past the 25-byte record.
    longName[9 + 4] = 0x40;
    // The value's length runs past the end of the file, inside a record
    // that claims to be shorter.
    auto longValue = Record(10, {{4, "Amount", "50"}});
    // Offset 21 = 13 + 2 + 6 is the low byte of the value's length; 255 runs past the 25-byte
    // file.
    longValue[9 + 4 + 2 + 6] = 0xFF;
    // A record whose stated length passes the file's end stops loading with success and keeps the
    // earlier records. Other mismatches, such as a zero length or entries that do not fill the
    // length exactly, refuse the file. 4294967346 is 2^32 + 50, which would read as 50 if cut to
    // 32 bits.
    return {
        {"QualityAtItsTopLoads", quality("100"), 1, {19}},
        {"QualityAboveItsTopFails", quality("101"), 0, {}},
        {"QualityAtItsBottomLoads", quality("1"), 1, {19}},
        {"ListValueInOtherCaseLoads", Record(19, {{2, "format", "JPEG"}}), 1, {19}},
        {"UnknownListItemFails", Record(19, {{2, "Format", "Gif"}}), 0, {}},
        {"WideIntegerAtItsTopLoads", Record(6, {{0, "Long side", "5000"}}), 1, {6}},
        {"WideIntegerAboveItsRangeFails", Record(6, {{0, "Long side", "99999"}}), 0, {}},
        {"NegativePixelNumberFails", Record(4, {{0, "Pixel number", "-300000"}}), 0, {}},
        {"NumberPastAnIntFails", Record(10, {{4, "Amount", "4294967346"}}), 0, {}},
        {"NumberWithoutDigitsFails", Record(10, {{4, "Amount", "abc"}}), 0, {}},
        {"EmptyNumberFails", Record(10, {{4, "Amount", ""}}), 0, {}},
        {"KindMustMatch", Record(6, {{4, "Long side", "800"}}), 0, {}},
        {"UnknownParameterFails", Record(0, {{4, "Angle", "3"}}), 0, {}},
        {"UnknownActionFails", Record(77, {}), 0, {}},
        {"TruncatedLastRecordKeepsTheEarlierOnes", Join({rotate, Cut(save, 5)}), 1, {0}},
        {"FirstRecordLongerThanTheFileSelectsNothing", Cut(save, 1), 1, {}},
        {"EmptyFileIsBad", {}, 0, {}},
        {"ThreeBytesAreBad", {9, 0, 0}, 0, {}},
        {"RecordOfLengthZeroIsBad", Join({rotate, WithLength(rotate, 0)}), 0, {}},
        {"RecordShorterThanItsHeadIsBad", WithLength(rotate, 8), 0, {}},
        {"RecordNotCoveringItsEntriesIsBad", Join({WithLength(Record(10, {{4, "Amount", "50"}}), 20), rotate}), 0, {}},
        {"NamePastTheRecordIsBad", Join({longName, rotate}), 0, {}},
        {"ValuePastTheFileIsBad", longValue, 0, {}},
        {"RecordLongerThanItsEntriesIsBad", Join({WithLength(Join({rotate, {0}}), 10)}), 0, {}},
    };
}

class BatchParseTest : public BatchFileTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(BatchParseTest, Parses)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(shelf::ParseBatchFile(table, c.bytes.data(), c.bytes.size()), c.result);
    // After a load, the selection is exactly the file's actions. Save, selected by default, stays
    // only if the file holds it, and a refusal leaves nothing selected.
    EXPECT_EQ(Selected(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(Files, BatchParseTest, ::testing::ValuesIn(ParseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Amount 33 from the first record is taken before the second record fails. The refusal clears the
// selection but does not restore that value.
TEST_F(BatchFileTest, AFailedLoadDeselectsEverythingButKeepsTakenValues)
{
    const auto bytes = Join({Record(10, {{4, "Amount", "33"}}), Record(19, {{2, "Format", "Gif"}})});
    EXPECT_EQ(shelf::ParseBatchFile(table, bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(shelf::FindAction(table, shelf::kDefog)->Int("Amount"), 33);
}

TEST_F(BatchFileTest, SavesThroughATemporaryFileAndLoadsBack)
{
    const std::string folder = "/tmp/quillo-batchfile-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/chain.qlbat";
    shelf::FindAction(table, shelf::kGrayscale)->selected = 1;
    ASSERT_EQ(shelf::SaveBatchFile(table, path), shelf::BatchFileResult::Ok);
    // Only the final file remains in the folder: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    shelf::ActionTable other;
    shelf::BatchResources res;
    shelf::BuildActionTable("/nonexistent-quillo-program/", other, res);
    EXPECT_EQ(shelf::LoadBatchFile(other, path), shelf::BatchFileResult::Ok);
    EXPECT_TRUE(shelf::FindAction(other, shelf::kGrayscale)->selected);
    EXPECT_EQ(shelf::LoadBatchFile(other, folder + "/missing.qlbat"), shelf::BatchFileResult::CannotOpen);
    // A folder that does not exist gives CannotOpen for saving as well.
    EXPECT_EQ(shelf::SaveBatchFile(table, folder + "/no/such/dir.qlbat"), shelf::BatchFileResult::CannotOpen);
    std::filesystem::remove_all(folder);
}

TEST_F(BatchFileTest, TableHoldsTheActionsInDisplayOrderWithSaveSelected)
{
    std::vector<int> ids;
    for (const auto& a : table)
        ids.push_back(a.id);
    // No frame library, themes or save presets here: 16, 17 and 21 are left
    // out, as a list action with nothing to choose.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 13, 14, 15, 18, 19}));
    EXPECT_EQ(Selected(), std::vector<int>{19});
    EXPECT_EQ(shelf::FindAction(table, shelf::kAddDate)->Find("Order")->Text(), "MDY");
    // Quality applies while Format is at its default, Jpeg; choosing index 1 makes it no longer
    // apply.
    EXPECT_FALSE(shelf::FindAction(table, shelf::kSave)->Find("Quality if JPEG")->Applies() == false);
    static_cast<shelf::EnumParam*>(shelf::FindAction(table, shelf::kSave)->Find("Format"))->index = 1;
    EXPECT_FALSE(shelf::FindAction(table, shelf::kSave)->Find("Quality if JPEG")->Applies());
}

// A refused file says which action and value are to blame.
TEST_F(BatchFileTest, ARefusedFileNamesTheActionAndTheValue)
{
    // The action, value and reason expected in BatchFileError. action and value are empty for
    // errors that are not about a single value.
    struct Case {
        std::vector<BYTE> bytes;
        const char* action;
        const char* value;
        const char* reason;
    };
    const Case cases[] = {
        {Record(5, {{0, "Width", "99999"}}), "Resize by width", "99999",
         "\"Width\" of \"Resize by width\" is \"99999\", outside its range 16 to 5000."},
        {Record(4, {{0, "Pixel number", "-5"}}), "Resize by pixel number", "-5",
         "\"Pixel number\" of \"Resize by pixel number\" is \"-5\", outside its range 5000 to 10000000."},
        {Record(19, {{2, "Format", "Gif"}}), "Save", "Gif",
         "\"Format\" of \"Save\" is \"Gif\", which is not one of its choices."},
        {Record(0, {{4, "Angle", "3"}}), "Rotate left", "3", "\"Rotate left\" has no setting \"Angle\" of this kind."},
        {Record(77, {}), "", "", "It names an action (number 77) that this program does not have."},
        {{9, 0, 0}, "", "", "The file is damaged."},
    };
    for (const Case& c : cases) {
        shelf::BatchFileError error;
        // The error argument is optional; the other calls leave it out.
        EXPECT_EQ(shelf::ParseBatchFile(table, c.bytes.data(), c.bytes.size(), &error), 0) << c.reason;
        EXPECT_EQ(error.action, c.action);
        EXPECT_EQ(error.value, c.value);
        EXPECT_EQ(error.reason, c.reason);
        // The fixture's table is reused across cases, and each refusal clears the selection again,
        // including the Save selected in SetUp.
        EXPECT_TRUE(Selected().empty()) << "nothing runs from a refused file";
    }
}

// Whatever the program folder holds, a saved chain of every action with its
// defaults loads back as it was.
TEST_F(BatchFileTest, EveryActionSavedLoadsBack)
{
    const std::string folder = "/tmp/quillo-batchround-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder + "SaveSet");
    // A preset in SaveSet gives the second program folder the extra Save for web action, which is
    // absent with the missing folder; the check at the end of the loop confirms this.
    JpegSlimSettings preset;
    preset.resizeMode = 0;
    ASSERT_TRUE(SaveTspFile((folder + "SaveSet/Small.tsp").c_str(), preset));
    for (const std::string& program : {std::string("/nonexistent-quillo-program/"), folder}) {
        SCOPED_TRACE(program);
        shelf::ActionTable all, back;
        shelf::BatchResources res, res2;
        shelf::BuildActionTable(program, all, res);
        // Both tables are built from the same folder, each with its own resources, so their ids
        // and settings match.
        shelf::BuildActionTable(program, back, res2);
        for (auto& a : all)
            a.selected = 1;
        const auto bytes = shelf::SerializeBatch(all);
        shelf::BatchFileError error;
        ASSERT_EQ(shelf::ParseBatchFile(back, bytes.data(), bytes.size(), &error), 1) << error.reason;
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(back[i].selected, 1) << back[i].name;
        EXPECT_EQ(shelf::FindAction(back, shelf::kSaveForWeb) != nullptr, program == folder);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
