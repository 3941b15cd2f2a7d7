package peer

// The largest session description from the peer that the engine takes, in bytes. It comes out of
// a signal file, which the program reads only up to 256 KiB; a description of our own is under
// 4 KiB. A longer one is refused before it is parsed.
const largestDescription = 256 * 1024
