// What a publisher's offer says about its media sections: the track id (the
// client's `cid`) of each mid that sends, read from the a=msid lines.

/** mid → track id of every media section that sends and names its track. */
export function sendingTrackIds(sdp: string): Map<string, string> {
  const result = new Map<string, string>();
  for (const section of sdp.split(/\r?\nm=/).slice(1)) {
    const mid = /\r?\na=mid:(\S+)/.exec(section)?.[1];
    const msid = /\r?\na=msid:\S+ (\S+)/.exec(section)?.[1];
    const sends = /\r?\na=(sendonly|sendrecv)\b/.test(section);
    if (mid && msid && sends) result.set(mid, msid);
  }
  return result;
}

