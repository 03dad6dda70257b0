// Where the noise suppressor plugs into the microphone pipeline. Until it is
// built, the stream passes through unchanged, which the pipeline treats like a
// suppressor that fell back to the raw track: it sends the raw track and holds
// no processed one.

/** The stream to publish: the suppressor's output, or the given stream itself. */
export async function createNoiseSuppressedStream(stream: MediaStream): Promise<MediaStream> {
  return stream;
}

/** Tears the suppressor down; safe to call at any time. */
export function disposeNoiseSuppressor(): void {}
