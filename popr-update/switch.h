// The switch from the set in use to another generation, so that the folder
// TALVIK reads holds one whole set at every moment, and the recovery of a
// switch that a stopped run (a kill, a lost power) left unfinished.
//
// Layout "files": each file of the new set is first written beside the one
// it replaces (.NAME.popr-new, with that file's mode and owner) and synced,
// the folder synced; then the journal says what is being switched; then
// each copy is renamed over the file in use, the old set's files the new one
// has not are removed, the folder is synced and the state names the new
// generation. Layout "link": after the journal, a new link to the
// generation is renamed over the folder's link (exchanged with it, the
// first time, when the folder is still a real folder).
//
// A switch that fails before the state names the new generation is undone
// (the old set's files put back from its generation); one that cannot be
// undone either, or that was stopped, is finished by the next run's
// Recover, from its journal.
#pragma once

#include <optional>

#include "popr-update/manifest.h"
#include "popr-update/store.h"

namespace popr::update {

// Puts generation to in place of from (the generation in use, whose files
// the folder holds; none for a first set), under the store's lock.
void Switch(const Store& store, const std::optional<Manifest>& from, const Manifest& to);

// Finishes a switch a stopped run left (a journal), or removes the copies a
// run stopped before its journal left beside the files in use. Gives the
// journal of the switch it finished.
std::optional<Journal> Recover(const Store& store);

}  // namespace popr::update
