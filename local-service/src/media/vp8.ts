// Reading just enough of a VP8 RTP payload (RFC 7741) to tell where a key frame starts.

/** Whether the packet's payload begins a VP8 key frame: the first partition's start, and a frame header without the inter-frame bit. */
export function startsVp8Keyframe(payload: Uint8Array): boolean {
  if (payload.length < 1) return false;
  const first = payload[0]!;
  const startOfPartition = (first & 0x10) !== 0;
  const partitionIndex = first & 0x0f;
  if (!startOfPartition || partitionIndex !== 0) return false;
  let offset = 1;
  if (first & 0x80) {
    if (payload.length < 2) return false;
    const extension = payload[1]!;
    offset = 2;
    if (extension & 0x80) {
      if (payload.length <= offset) return false;
      offset += payload[offset]! & 0x80 ? 2 : 1;
    }
    if (extension & 0x40) offset += 1;
    if (extension & 0x30) offset += 1;
  }
  if (payload.length <= offset) return false;
  return (payload[offset]! & 0x01) === 0;
}
