// The pads of a real window, through SDL's game-controller layer: any pad SDL knows a mapping
// for, plugged in before the start or at any time, several at once.
#include <SDL.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "gamepad.h"
#include "kit_system.h"

namespace kit {

namespace {

struct Controller {
    SDL_GameController* controller = nullptr;
    int stickX = 0, stickY = 0;  // as the events so far left them
};
// Open controllers by joystick instance id, the id the pad goes by in gamepad.cpp.
std::map<int, Controller> controllers;
// Joysticks without a mapping, named in the log once each.
std::set<int> unmapped;

unsigned ButtonBit(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return KitPadA;
    case SDL_CONTROLLER_BUTTON_B:
        return KitPadB;
    case SDL_CONTROLLER_BUTTON_BACK:
        return KitPadBack;
    case SDL_CONTROLLER_BUTTON_START:
        return KitPadStart;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return KitPadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return KitPadDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return KitPadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return KitPadDpadRight;
    default:
        return 0;
    }
}

constexpr SDL_GameControllerButton MappedButtons[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

// gamecontrollerdb.txt in the configuration folder; empty when there is none.
std::string MappingFile() {
    const std::string folder = KitConfigFolder();
    return folder.empty() ? folder : folder + "/gamecontrollerdb.txt";
}

void LoadMappingFile() {
    std::string path = MappingFile();
    if (path.empty() || !KitFileFactsOf(path).exists) return;
    int added = SDL_GameControllerAddMappingsFromFile(path.c_str());
    if (added < 0)
        Log("pad mappings in %s not read: %s", path.c_str(), SDL_GetError());
    else
        Log("%d pad mappings read from %s", added, path.c_str());
}

void OpenPad(int deviceIndex, bool active) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || controllers.count(id)) return;
    if (!SDL_IsGameController(deviceIndex)) {
        if (!unmapped.insert(id).second) return;
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
        const char* name = SDL_JoystickNameForIndex(deviceIndex);
        Log("joystick %s (%s) has no pad mapping; one can be added to %s", name ? name : "?", guid,
            MappingFile().c_str());
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Log("pad could not be opened: %s", SDL_GetError());
        return;
    }
    Controller& c = controllers[id];
    c.controller = controller;
    PadAttach(id, SDL_GameControllerName(controller));
    // Buttons already down count as pressed now, unless the window is inactive.
    for (SDL_GameControllerButton button : MappedButtons)
        if (SDL_GameControllerGetButton(controller, button)) PadButton(id, ButtonBit(button), true, active);
    c.stickX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    c.stickY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    PadStick(id, c.stickX, c.stickY);
}

void ClosePad(int id) {
    auto it = controllers.find(id);
    if (it == controllers.end()) return;
    SDL_GameControllerClose(it->second.controller);
    controllers.erase(it);
    PadDetach(id);
}

}  // namespace

void PadsSdlOpen() {
    // SDL drops a pad's presses while none of its windows has the keyboard focus, which some
    // video drivers never give; inactive spells are told apart here instead.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL reads SDL_GAMECONTROLLERCONFIG itself.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log("pads unavailable: %s", SDL_GetError());
        return;
    }
    LoadMappingFile();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i, true);
}

bool PadsSdlEvent(const SDL_Event& e, bool active) {
    switch (e.type) {
    case SDL_JOYDEVICEADDED:
        // A pad SDL maps also gets SDL_CONTROLLERDEVICEADDED; this one is for the log.
        if (!SDL_IsGameController(e.jdevice.which)) OpenPad(e.jdevice.which, active);
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        OpenPad(e.cdevice.which, active);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        ClosePad(e.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (unsigned bit = ButtonBit(e.cbutton.button))
            PadButton(e.cbutton.which, bit, e.type == SDL_CONTROLLERBUTTONDOWN, active);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (auto it = controllers.find(e.caxis.which); it != controllers.end()) {
            Controller& c = it->second;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) c.stickX = e.caxis.value;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) c.stickY = e.caxis.value;
            PadStick(e.caxis.which, c.stickX, c.stickY);
        }
        return true;
    default:
        return false;
    }
}

void PadsSdlClose() {
    for (auto& [id, c] : controllers) SDL_GameControllerClose(c.controller);
    controllers.clear();
    unmapped.clear();
    ResetPads();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace kit
