// The level's item registration.
#pragma once

// Publishes the registered items in their configuration string and clears level.bRegisterItems.
void SaveRegisteredItems();
// Whether the level registered the item of that index.
bool IsItemRegistered(int itemIndex);
