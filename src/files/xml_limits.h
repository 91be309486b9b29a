// The limits of a GBK XML document (the settings stores, the patch
// descriptions), checked on its bytes before the XML library builds a tree of
// them.  The tree costs about 64 bytes an element and 40 an attribute on top
// of the bytes themselves, so a small file of empty elements could otherwise
// take gigabytes before any check saw it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct XmlLimits {
    uint32_t bytes;          // the document's size (unpacked, for a compressed one)
    uint32_t nodes;          // elements, CDATA sections and texts other than blanks, in all
    uint32_t depth;          // deepest nesting of elements, the root at 1
    uint32_t attributes;     // attributes, in all
    uint32_t attributeBytes; // bytes of one attribute value, as written
};

// What the document passes of its limits ("nested deeper than 8 levels"), or ""
// when it keeps within them.  One pass over the bytes that sets nothing
// aside.  It reads the markup as the XML library does (comments, CDATA,
// processing instructions, the document type, quoted attribute values), and
// its counts are never below what the library builds: a document it lets
// through makes a tree within the limits.  Bytes that are no well-formed XML
// are left to the library to refuse.
std::string xmlLimitFault(std::string_view text, const XmlLimits& limits);
