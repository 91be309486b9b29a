// The settings file and the compressed documents as tests write and read them:
// "config.xml" texts, a key's value as it is on disk, and documents written
// and read as the game's data tools do.
#pragma once

#include "files/player_file_gate.h"
#include "files/compressed_file.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

// A "config.xml" holding the given key lines.
inline std::string configFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录配置>\n" + body + "</绛霓录配置>\n";
}

// `count` empty attributes a0="" a1="" ..., each after a space: an element
// of more attributes than a document may hold.
inline std::string emptyAttributes(uint32_t count)
{
    std::string attributes;
    for (uint32_t i = 0; i < count; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    return attributes;
}

inline std::string keyLine(const std::string& key, const std::string& value)
{
    return "\t<" + key + " value=\"" + value + "\" />\n";
}

// The value of a key in the bytes of a "config.xml"; "<missing>" without it.
inline std::string configValue(const std::string& bytes, const std::string& key)
{
    pugi::xml_document document;
    document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    pugi::xml_node node = document.child("绛霓录配置").child(key.c_str());
    return node ? node.attribute("value").value() : "<missing>";
}

// Writes a compressed, scrambled document as the game's data tools do.
inline void writeDocument(const std::string& path, const std::string& text)
{
    ASSERT_GE(writeCompressedDocument(text.data(), int32_t(text.size()), path.c_str(), true, true), 0);
}

inline std::string readDocument(const std::string& path)
{
    char* buffer = nullptr;
    PlayerFileRead pass(storeKindOf(path)); // what the game wrote, read back
    int32_t size = readCompressedDocument(path.c_str(), buffer);
    std::string text = size >= 0 ? std::string(buffer, size_t(size)) : "<unreadable>";
    deleteBuffer(buffer);
    return text;
}
