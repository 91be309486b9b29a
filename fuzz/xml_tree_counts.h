// The tree the XML library built of a document, counted as a document's
// limits count it (files/xml_limits.h): the targets of the settings stores and
// patch descriptions hold a tree made of bytes the check let through to those
// limits.
#pragma once

#include "files/xml_limits.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace fuzz {

struct TreeCounter : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& node) override
    {
        ++nodes;
        if (node.type() == pugi::node_element) {
            deepest = std::max(deepest, uint32_t(depth() + 1));
            for (pugi::xml_attribute attribute : node.attributes()) {
                ++attributes;
                longestValue = std::max(longestValue, uint32_t(strlen(attribute.value())));
            }
        }
        return true;
    }
    uint32_t nodes = 0, deepest = 0, attributes = 0, longestValue = 0;
};

// Whether the tree keeps within the limits.
inline bool treeWithin(const pugi::xml_document& tree, const XmlLimits& limits)
{
    TreeCounter counts;
    const_cast<pugi::xml_document&>(tree).traverse(counts);
    return counts.nodes <= limits.nodes && counts.deepest <= limits.depth && counts.attributes <= limits.attributes &&
           counts.longestValue <= limits.attributeBytes;
}

} // namespace fuzz
