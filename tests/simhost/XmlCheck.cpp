/*
 * Parses a text with libxml2 and copies it into a tree of XmlElement values that the caller owns,
 * then lets tests search that tree by element name. ParseXml reads the whole buffer with a fresh
 * parser context. It refuses the buffer unless a document came back and both XML and namespace
 * well-formedness held, and otherwise hands the root to Convert, which copies names, attributes
 * and character data recursively. The libxml document is freed when ParseXml returns. FindElements
 * walks the copied tree depth-first, and its pointers stay valid only while that tree lives.
 */
#include "XmlCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace simhost_test {

namespace {

// libxml gives null for an absent prefix or content; that becomes an empty string, since a
// std::string cannot be built from a null pointer.
std::string Text(const xmlChar* text) { return text != nullptr ? reinterpret_cast<const char*>(text) : ""; }

std::string QualifiedName(const xmlChar* name, const xmlNs* ns) {
    return ns != nullptr && ns->prefix != nullptr ? Text(ns->prefix) + ":" + Text(name) : Text(name);
}

XmlElement Convert(const xmlNode* node) {
    XmlElement element;
    element.name = Text(node->name);
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        // xmlNodeGetContent returns a newly allocated copy of the attribute's value, which the
        // unique_ptr hands back to xmlFree at the end of each pass.
        const std::unique_ptr<xmlChar, xmlFreeFunc> value(
            xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute)), xmlFree);
        element.attributes[QualifiedName(attribute->name, attribute->ns)] = Text(value.get());
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        // Text and CDATA pieces are joined into one string whatever elements lie between them;
        // comments and other node kinds are dropped.
        if (child->type == XML_ELEMENT_NODE) element.children.push_back(Convert(child));
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) element.text += Text(child->content);
    }
    return element;
}

void Collect(const XmlElement& element, const std::string& name, std::vector<const XmlElement*>* found) {
    if (element.name == name) found->push_back(&element);
    for (const XmlElement& child : element.children) Collect(child, name, found);
}

}  // namespace

std::optional<XmlElement> ParseXml(const std::string& document, std::string* error) {
    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (context == nullptr) {
        *error = "libxml2 has no parser context";
        return std::nullopt;
    }
    // No network, no recovery from errors, and no messages on stderr: the error comes back here.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlCtxtReadMemory(context.get(), document.data(), static_cast<int>(document.size()), "picture.svg", "UTF-8",
                          options),
        xmlFreeDoc);
    if (doc == nullptr || !context->wellFormed || !context->nsWellFormed) {
        const xmlError* last = xmlCtxtGetLastError(context.get());
        *error = last != nullptr && last->message != nullptr
                     ? "line " + std::to_string(last->line) + ": " + last->message
                     : std::string("not well-formed");
        while (!error->empty() && error->back() == '\n') error->pop_back();
        return std::nullopt;
    }
    return Convert(xmlDocGetRootElement(doc.get()));
}

std::vector<const XmlElement*> FindElements(const XmlElement& root, const std::string& name) {
    std::vector<const XmlElement*> found;
    Collect(root, name, &found);
    return found;
}

}  // namespace simhost_test
