/*
 * Checks the list of entities: its XML file, its sorting, the code list made from it and what a
 * damaged file does to it. An entry pairs a character code with its replacement text. Codes are
 * those of Windows-1252, so CharText and CodePoint translate them to Unicode. EntityXML and
 * EntityFileXML from the fixture build the exact bytes the writer is expected to give.
 */
#include "assist/entities/entity_collection.h"
#include "tests/assist/entities/entity_fixture.h"
#include "test_support.h"
#include <gtest/gtest.h>

TEST(EntityCollection, WritesTheLayoutOfTheDataFiles)
{
    bmtest::TempDir dir;
    TEntityCollection list;
    TEntityCollectionItem& amp = list.Add();
    amp.TargetChar = 38;
    amp.ReplaceString = "&amp;";
    TEntityCollectionItem& euro = list.Add();
    euro.TargetChar = 128;
    euro.ReplaceString = "&euro;";
    ASSERT_TRUE(list.SaveToFile(dir.file("entities.xml")));
    // The writer escapes the ampersand of the replacement as &#x26;, so EntityXML gets the text
    // already escaped.
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("entities.xml")),
              EntityFileXML(EntityXML(38, "&#x26;amp;") + EntityXML(128, "&#x26;euro;")));

    TEntityCollection back;
    back.LoadFromFile(dir.file("entities.xml"));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(1).TargetChar, 128);
    EXPECT_EQ(back.GetItem(1).ReplaceString, "&euro;");
    // Code 128 is the euro sign in Windows-1252, which is U+20AC and three bytes in UTF-8.
    EXPECT_EQ(back.GetItem(1).CharText(), "\xE2\x82\xAC");
    EXPECT_EQ(back.GetItem(1).CodePoint(), U'\u20AC');
}

TEST(EntityCollection, SortKeepsTheOrderOfEqualCodes)
{
    TEntityCollection list;
    const std::vector<std::pair<int, std::string>> entries = {
        {228, "a1"}, {65, "b1"}, {228, "a2"}, {300, "far"}, {65, "b2"}, {0, "none"}, {228, "a3"}, {65, "b3"}};
    // Twenty rounds give 160 entries; on a short list an unstable sort may keep equal codes in
    // order by chance. The round number in the text makes each entry distinct.
    for (int round = 0; round < 20; ++round)
        for (const auto& [code, text] : entries) {
            TEntityCollectionItem& e = list.Add();
            e.TargetChar = code;
            e.ReplaceString = text + "/" + std::to_string(round);
        }
    list.SortByTargetChar();
    std::vector<std::string> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(std::to_string(list.GetItem(i).TargetChar) + ":" + list.GetItem(i).ReplaceString);
    // Within one code the entries keep the order they had: round by round, in file order.
    std::vector<std::string> stable;
    // The expected order is built without sorting: one pass over all rounds for each code, in
    // ascending order of the codes.
    for (int code : {0, 65, 228, 300})
        for (int round = 0; round < 20; ++round)
            for (const auto& [c, text] : entries)
                if (c == code)
                    stable.push_back(std::to_string(c) + ":" + text + "/" + std::to_string(round));
    EXPECT_EQ(order, stable);
}

TEST(EntityCollection, CodeListLeavesOutEntitiesWithoutACharacter)
{
    TEntityCollection list;
    for (const auto& [code, text] : std::vector<std::pair<int, std::string>>{
             {0, "&zero;"}, {38, "&amp;"}, {256, "&big;"}, {1, "&one;"}, {-5, "&neg;"}, {255, "&yuml;"}}) {
        TEntityCollectionItem& e = list.Add();
        e.TargetChar = code;
        e.ReplaceString = text;
    }
    // Only codes from 1 to 255 get a line, so 0, 256 and -5 drop out. The lines keep the order of
    // the list and are not sorted: 38 stands before 1.
    EXPECT_EQ(list.CodeList(), (std::vector<std::string>{"38=&amp;", "1=&one;", "255=&yuml;"}));
    EXPECT_EQ(list.GetItem(0).CharText(), "");
    EXPECT_EQ(list.GetItem(0).CodePoint(), U'\0');
}

TEST(EntityCollection, DamagedFileRaisesAndKeepsTheList)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("entities.xml"), EntityFileXML(EntityXML(65, "A")));
    TEntityCollection list;
    list.LoadFromFile(dir.file("entities.xml"));
    ASSERT_EQ(list.Count(), 1);
    // A readable entity stands before the broken number, so reading fails midway and not at the
    // start.
    bmtest::WriteFileBytes(dir.file("entities.xml"),
                           EntityFileXML(EntityXML(65, "A") + "<Entity><TargetChar>6x</TargetChar></Entity>"));
    EXPECT_THROW(list.LoadFromFile(dir.file("entities.xml")), EXMLDataError);
    EXPECT_EQ(list.Count(), 1);
}
