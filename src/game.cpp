// The game library. Its subsystems live in the folders beside this file and
// register their scenes and templates where they are defined.
namespace game {
// Keeps the library non-empty until the first subsystem lands.
int LibraryVersion() { return 1; }
}  // namespace game
