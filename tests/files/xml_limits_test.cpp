// The limits of an XML document checked on its bytes: each limit at its
// bound and one past it, the markup that makes no node, and the counts held
// against the tree the XML library builds of the same bytes.
#include "files/xml_limits.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr XmlLimits kRoomy = {1u << 20, 1000, 20, 1000, 1000};

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// What the library builds of a document: its nodes (elements, texts, CDATA
// sections), its depth, its attributes and the longest attribute value.
struct TreeCounts {
    uint32_t nodes = 0, depth = 0, attributes = 0, attributeBytes = 0;
};

void countTree(const pugi::xml_node& node, uint32_t level, TreeCounts& counts)
{
    for (pugi::xml_node child : node.children()) {
        ++counts.nodes;
        if (child.type() != pugi::node_element)
            continue;
        counts.depth = std::max(counts.depth, level);
        for (pugi::xml_attribute attribute : child.attributes()) {
            ++counts.attributes;
            counts.attributeBytes = std::max(counts.attributeBytes, uint32_t(strlen(attribute.value())));
        }
        countTree(child, level + 1, counts);
    }
}

} // namespace

TEST(XmlLimits, EachLimitHoldsAtItsBoundAndRefusesOnePast)
{
    // A root holding two keys, three levels deep, with three attributes.
    const std::string document = "<?xml version=\"1.0\"?>\n<r>\n\t<a value=\"12345\" comment=\"x\"><b/></a>\n"
                                 "\t<c value=\"1\">text</c>\n</r>\n";
    const uint32_t size = uint32_t(document.size());
    struct Case {
        const char* name;
        XmlLimits limits;
        const char* fault;
    };
    const Case cases[] = {
        {"every count at its bound", {size, 5, 3, 3, 5}, ""},
        {"one byte more", {size - 1, 5, 3, 3, 5}, "more than 92 bytes"},
        {"one node more", {size, 4, 3, 3, 5}, "more than 4 elements, texts and CDATA sections"},
        {"one level more", {size, 5, 2, 3, 5}, "nested deeper than 2 levels"},
        {"one attribute more", {size, 5, 3, 2, 5}, "more than 2 attributes"},
        {"a value one byte longer", {size, 5, 3, 3, 4}, "an attribute value of more than 4 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlLimitFault(document, c.limits), c.fault) << c.name;
}

TEST(XmlLimits, MarkupThatMakesNoNodeIsNotCounted)
{
    struct Case {
        const char* name;
        std::string document;
        XmlLimits limits;
    };
    const Case cases[] = {
        {"declaration, comments and instructions", "<?xml version=\"1.0\"?><!-- <a><a><a> --><r><?p <a>?></r>",
         {100, 1, 1, 1, 3}},
        {"blank texts", "<r>\n\t \r\n<a/>\n</r>\n", {100, 2, 2, 0, 0}},
        {"a document type", "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", {100, 1, 1, 0, 0}},
        {"markup inside attribute values", "<r a='<b><b>' c=\"/>\"/>", {100, 1, 1, 2, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlLimitFault(c.document, c.limits), "") << c.name;

    // The document type ends at its first '>' here, wherever the library ends
    // it: what follows inside it is counted as markup (here the "]" as a text).
    EXPECT_EQ(xmlLimitFault("<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", {100, 2, 1, 0, 0}), "");
    EXPECT_EQ(xmlLimitFault("<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", {100, 1, 1, 0, 0}),
              "more than 1 elements, texts and CDATA sections");
    // A CDATA section is a node of its own, and so is a text between two comments.
    EXPECT_EQ(xmlLimitFault("<r><![CDATA[<a><a>]]></r>", {100, 1, 1, 0, 0}),
              "more than 1 elements, texts and CDATA sections");
    EXPECT_EQ(xmlLimitFault("<r>x<!---->x</r>", {100, 2, 1, 0, 0}), "more than 2 elements, texts and CDATA sections");
}

TEST(XmlLimits, TheCountsAreNeverBelowTheTreeTheLibraryBuilds)
{
    const std::string documents[] = {
        "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录配置>\n\t<OpenGL value=\"0\" comment=\"是否\" />\n</绛霓录配置>\n",
        "<r>a<!-- c -->b<![CDATA[x]]>c<?p?>d<e f='1' g=\"2\">h</e></r>",
        "<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY e 'y'><!-- ' -->]><r><a/><a><b><c/></b></a></r>",
        "<r a=\"&lt;&#x41;\" b='>'>&amp;<s/>" + repeat("<t u=\"v\">w</t>", 30) + "</r>",
        "<r>" + repeat("<a>", 15) + "x" + repeat("</a>", 15) + "</r>",
        "<r><a\n\tb = \"1\"\n/><c\t/></r>",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        pugi::xml_document tree;
        ASSERT_TRUE(tree.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8));
        TreeCounts counts;
        countTree(tree, 1, counts);
        ASSERT_GT(counts.nodes, 0u);
        const uint32_t size = uint32_t(document.size());
        // Any one count lowered below the tree's own must be refused.
        const XmlLimits lowered[] = {
            {size, counts.nodes - 1, kRoomy.depth, kRoomy.attributes, kRoomy.attributeBytes},
            {size, kRoomy.nodes, counts.depth - 1, kRoomy.attributes, kRoomy.attributeBytes},
        };
        for (const XmlLimits& limits : lowered)
            EXPECT_NE(xmlLimitFault(document, limits), "");
        if (counts.attributes > 0) {
            EXPECT_NE(xmlLimitFault(document, {size, kRoomy.nodes, kRoomy.depth, counts.attributes - 1,
                                               kRoomy.attributeBytes}),
                      "");
            // Values are measured as written: an escape is longer than its character.
            if (counts.attributeBytes > 0) {
                EXPECT_NE(xmlLimitFault(document, {size, kRoomy.nodes, kRoomy.depth, kRoomy.attributes,
                                                   counts.attributeBytes - 1}),
                          "");
            }
        }
        EXPECT_EQ(xmlLimitFault(document, {size, kRoomy.nodes, kRoomy.depth, kRoomy.attributes, kRoomy.attributeBytes}),
                  "");
    }
}

TEST(XmlLimits, TextsThatAreNoXmlEndTheCountQuietly)
{
    // Unterminated markup is left to the library to refuse.
    const char* texts[] = {"<", "<a", "<a b=\"", "<!--", "<![CDATA[", "<?", "</", "<!DOCTYPE", "\xFF\xFE<<<<"};
    for (const char* text : texts)
        EXPECT_EQ(xmlLimitFault(text, kRoomy), "") << text;
    EXPECT_EQ(xmlLimitFault("", {0, 0, 0, 0, 0}), "");
}
