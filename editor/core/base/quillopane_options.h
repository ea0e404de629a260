// The editor options and their bits in the settings' 32-bit option word.
#pragma once
#include <cstdint>

enum TQuillopaneOption : uint8_t {
    qpoSyntaxHighlight, qpoPrintWrap, qpoPrintLineNos, qpoPrintFilename, qpoPrintDate, qpoPrintPageNos,
    qpoWordWrap, qpoAutoIndent, qpoTabToColumn, qpoWrapOverride, qpoWordSelect, qpoShowRMargin, qpoShowGutter,
    qpoShowWrapColumn, qpoTitleAsFilename, qpoProcessDroppedFiles, qpoBlockOverwriteCursor, qpoShowWrapGlyph,
    qpoColumnTrack, qpoUseTAB, qpoSmartFill, qpoOLEDragSource, qpoCaretAfterEOL, qpoLineNumbers,
    qpoShowAllChars, qpoApplyCaps, qpoTripleClickSel, qpoEndIgnoresTrailingSpace
};

// Places 0-21 take bits 4-25 in order; the last six take bits 27, 0, 26, 1, 2 and 3.
constexpr uint32_t OptionBit(TQuillopaneOption option)
{
    constexpr uint8_t lastSix[] = {27, 0, 26, 1, 2, 3};
    return option <= qpoOLEDragSource ? uint32_t(1) << (option + 4)
                                      : uint32_t(1) << lastSix[option - qpoCaretAfterEOL];
}

constexpr bool HasOption(uint32_t word, TQuillopaneOption option) { return (word & OptionBit(option)) != 0; }
