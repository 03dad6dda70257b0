// Bounds of the media server, which the voice join route applies first.
export const maxMediaRooms = 32;
export const maxParticipantsPerRoom = 16;
