// Reading the pictures back in the tests, through libxml2: a document must be
// well-formed XML with well-formed namespaces, and comes back as an element
// tree to look into.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simhost_test {

struct XmlElement {
    std::string name;                               // without its namespace prefix
    std::map<std::string, std::string> attributes;  // by qualified name ("xlink:href"), entities resolved
    std::vector<XmlElement> children;
    std::string text;  // the character data directly inside, entities resolved
};

// The root element, or nullopt with *error ("line N: reason").
std::optional<XmlElement> ParseXml(const std::string& document, std::string* error);

// Every element named `name` below and including `root`, in document order.
std::vector<const XmlElement*> FindElements(const XmlElement& root, const std::string& name);

}  // namespace simhost_test
