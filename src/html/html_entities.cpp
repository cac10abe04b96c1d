/*
 * Builds the named character reference table from the generated include file and returns it as a
 * span.
 */
#include "html/html_entities.h"

namespace qm {
namespace {

constexpr HtmlEntity kEntities[] = {
#include "html/html_entities.inc"
};

}  // namespace

std::span<const HtmlEntity> htmlEntities() { return kEntities; }

}  // namespace qm
