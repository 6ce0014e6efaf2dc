// The 25 suites the plug-in acquires, in acquisition (and release) order: the
// one list the plug-in's suite table and every host expand.
#pragma once

#include "AccessSuite.h"
#include "AdmBasicSuite.h"
#include "ArtSuite.h"
#include "BlocksSuite.h"
#include "DialogSuite.h"
#include "DocumentViewSuite.h"
#include "HitTestSuite.h"
#include "IconSuite.h"
#include "ItemSuite.h"
#include "LayerSuite.h"
#include "MatchingArtSuite.h"
#include "MdMemorySuite.h"
#include "PathStyleSuite.h"
#include "PathSuite.h"
#include "PathfinderSuite.h"
#include "PluginSuite.h"
#include "PreferenceSuite.h"
#include "RealBezierSuite.h"
#include "RealMathSuite.h"
#include "RuntimeSuite.h"
#include "ToolSuite.h"
#include "ToolboxSuite.h"
#include "TrackerSuite.h"
#include "UndoSuite.h"
#include "UserSuite.h"

// TRAX_SUITE_LIST(X) expands X(Name, slot) once per suite. The suite's header
// defines k<Name>SuiteName, k<Name>SuiteVersion and the table type <Name>Suite;
// `slot` starts the name of the plug-in's variable for it (blocks: blocksSuite).
#define TRAX_SUITE_LIST(X)          \
    X(Blocks, blocks)               \
    X(Access, access)               \
    X(Plugin, plugin)               \
    X(MdMemory, mdMemory)           \
    X(RealMath, realMath)           \
    X(Art, art)                     \
    X(User, user)                   \
    X(Path, path)                   \
    X(RealBezier, realBezier)       \
    X(PathStyle, pathStyle)         \
    X(Undo, undo)                   \
    X(MatchingArt, matchingArt)     \
    X(DocumentView, documentView)   \
    X(Layer, layer)                 \
    X(Preference, preference)       \
    X(Runtime, runtime)             \
    X(Toolbox, toolbox)             \
    X(Pathfinder, pathfinder)       \
    X(Tool, tool)                   \
    X(HitTest, hitTest)             \
    X(AdmBasic, admBasic)           \
    X(Dialog, dialog)               \
    X(Item, item)                   \
    X(Icon, icon)                   \
    X(Tracker, tracker)

#define TRAX_SUITE_COUNT_ONE(Name, slot) +1
// The number of suites in the list.
constexpr int kSuiteCount = 0 TRAX_SUITE_LIST(TRAX_SUITE_COUNT_ONE);
#undef TRAX_SUITE_COUNT_ONE
