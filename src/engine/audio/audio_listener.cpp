/*
 * Adds the listener to the engine when enabled and takes it out when disabled or destroyed,
 * whichever comes first.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_engine.h"

namespace engine {

void audio_listener::on_enable() {
    ctx().service<audio_engine>().add_listener(*this);
}

void audio_listener::on_disable() {
    if (run_.engine) run_.engine->remove_listener(*this);
}

audio_listener::~audio_listener() {
    if (run_.engine) run_.engine->remove_listener(*this);
}

} // namespace engine
