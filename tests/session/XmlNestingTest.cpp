#include "session/XmlNesting.h"

#include <gtest/gtest.h>

#include <string>

TEST (XmlNesting, MeasuresElementsNotLookalikes)
{
    struct Case
    {
        std::string text;
        int limit;
        bool deeper;
    };
    const std::string deep10 = []
    {
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += "<a>";
        return s;
    }();

    const Case cases[] = {
        { "<a><b><c/></b></a>", 3, false },
        { "<a><b><c/></b></a>", 2, true },
        { "<a/><a/><a/><a/>", 1, false }, // siblings, not depth
        { "<a x=\"/>\"><b>", 1, true },   // a quoted "/>" does not close
        { "<a x='>'><b y=\"<c>\"/></a>", 2, false },
        { "<?xml version=\"1.0\"?><!-- <a><b><c> --><a/>", 1, false },
        { "<a><![CDATA[<b><c><d>]]></a>", 1, false },
        { deep10, 9, true },
        { deep10, 10, false },
        { "<a><b", 1, true }, // truncated
        { "", 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dess::xmlNestsDeeperThan (c.text.data(), c.text.size(), c.limit), c.deeper) << c.text;
}

TEST (XmlNesting, WhatTheParserCannotTakeIsNotHandedToIt)
{
    struct Case
    {
        std::string text;
        bool safe;
    };

    const Case cases[] = {
        { "<?xml version=\"1.0\"?><DeEsser program=\"0\"><PARAM id=\"a\" value=\"1\"/></DeEsser>", true },
        { "<?xml version=\"1.0\"?>\n<!-- a note --><DeEsser/>", true },
        { "<a x=\"<?y?>\"/>", false },                    // even quoted: the parser may read the quotes otherwise
        { "<a x=\"1/><b y=\"2\" z<?x?>=\"3\"/>", false }, // as it does here
        { "<a><![CDATA[<?x?>]]></a>", false },
        // The framework's parser loops forever on an instruction between two runs of text.
        { "<DeEsser>a<?x?>b</DeEsser>", false },
        { "<DeEsser><PARAM id=\"a\"/><?x?></DeEsser>", false },
        { "<a><b></b></a>", true },
        // A document type the parser ends at its third '>', where the walk saw an
        // instruction run on to "?>": the root's instruction went unseen.
        { "<!DOCTYPE <><?p>><DeEsser program=\"1\"><?\?>x</DeEsser>", false },
        { "<!DOCTYPE a><DeEsser/>", false },
        { std::string ("<a>\xff</a>"), false }, // broken UTF-8
        // Overlong forms: the parser reads "m" where the text keeps two other bytes.
        { std::string ("<P\xc1\xad id=\"amount\"/>"), false },
        { std::string ("<a>\xe0\x80\xaf</a>"), false },
        { std::string ("<a>\xf0\x8f\xbf\xbf</a>"), false },
        { std::string ("<a>\xf4\x90\x80\x80</a>"), false }, // past U+10FFFF
        { std::string ("<a>\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x99</a>"), true },
        // A reference cut off by the end of the text: the parser reads past the end.
        { "<D-->&#xA0", false },
        { "<a>&#65", false },
        { "<a>&amp", false },
        { "<a>&#x41;&amp;</a>", true },
        // A name the parser does not know it puts back as text, and parses again
        // as markup when it starts with '<': here up to the ';', where the
        // reference "&#X" is left open, and read past the end of.
        { "<a>&<b>x&#X;</a>", false },
        { "<a>&nbsp;</a>", false },
        { "<a x=\"&copy;\"/>", false },
        { "<a>fish & chips</a>", false },
        // Numbers that name no character, or that the parser gives up on.
        { "<a>&#;</a>", false },
        { "<a>&#x;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#1114112;</a>", false },
        { "<a>&#4294967295;</a>", false },
        { "<a>&#x000000041;</a>", false }, // nine hex digits
        { "<a>&#12a;</a>", false },
        // What the framework writes, and the names in any case as it reads them.
        { "<a x=\"&quot;&lt;&gt;&apos;&amp;\">&#10;&#233;&#x10FFFF;&#1114111;&AMP;&Lt;</a>", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dess::xmlIsSafeToParse (c.text.data(), c.text.size(), 2), c.safe) << c.text;

    EXPECT_FALSE (dess::xmlIsSafeToParse ("<a><b><c/></b></a>", 18, 2)) << "deeper than the limit";
}
