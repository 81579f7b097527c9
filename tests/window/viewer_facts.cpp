// The two viewers as the tests see them. Program paths come from the build;
// the pixel minimums are about half the least seen over a whole orbit.
#include "viewer_facts.h"

namespace wintest {

const ViewerFacts &blockscene()
{
    static const ViewerFacts facts{
        .name = "blockscene",
        .program = BLOCKSCENE_PROGRAM,
        .width = 500,
        .height = 500,
        .doubleBuffered = false,
        .background = {255, 255, 255},
        .minimumBackgroundPixels = 120000,
        .sceneColours = {{"cyan cube", fromGl(0.0, 0.8, 1.0), 1500},
                         {"brown cube", fromGl(0.55, 0.45, 0.05), 1000}},
        .freezeKeys = "n",
        .restartKeys = "b",
        .axisKeys = "xyz",
        // Either case; doubling or halving a zero step leaves it zero.
        .keyScript = {{"n", false}, {"b", true}, {"N", false}, {"jk", false}, {"B", true}},
    };
    return facts;
}

const ViewerFacts &beamscene()
{
    static const ViewerFacts facts{
        .name = "beamscene",
        .program = BEAMSCENE_PROGRAM,
        .width = 600,
        .height = 600,
        .doubleBuffered = true,
        .background = {0, 0, 0},
        .minimumBackgroundPixels = 250000,
        .sceneColours = {{"crimson beams", fromGl(0.65, 0.0, 0.25), 5000},
                         {"teal figures", fromGl(0.0, 0.7, 0.6), 500},
                         {"red pedestal bases", fromGl(1.0, 0.0, 0.0), 3500},
                         {"green slabs", fromGl(0.0, 1.0, 0.0), 700}},
        .freezeKeys = "j",
        .restartKeys = "k",
        .axisKeys = "xyz",
        // Lower case only: one step unit down from the start is zero.
        .keyScript = {{"j", false}, {"K", false}, {"k", true}, {"J", true}, {"j", false}},
    };
    return facts;
}

const std::vector<ViewerFacts> &allViewers()
{
    static const std::vector<ViewerFacts> all{blockscene(), beamscene()};
    return all;
}

void PrintTo(const ViewerFacts &facts, std::ostream *out)
{
    *out << facts.name;
}

}  // namespace wintest
