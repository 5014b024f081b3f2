// Kept apart from the JSON writers, which their tests use without the kit.
#include "json_out.h"

FrameFacts GatherFrameFacts(int frame) {
    FrameFacts facts;
    facts.frame = frame;
    facts.hasPlayerSprite = KitImageSource(game.playerSprite, &facts.playerSprite);
    if (!facts.hasPlayerSprite) facts.playerSprite.clear();
    facts.music = KitMusicState();
    return facts;
}
