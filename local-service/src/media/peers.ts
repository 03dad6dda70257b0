// The server's side of each WebRTC connection: Opus audio and VP8 video only,
// host candidates on the loopback address only, and ICE answered only for
// addresses of this machine.
import { networkInterfaces } from 'node:os';
import { RTCPeerConnection, RTCRtpCodecParameters, useAudioLevelIndication, useRepairedRtpStreamId, useSdesMid, useSdesRTPStreamId } from 'werift';

export const audioLevelUri = 'urn:ietf:params:rtp-hdrext:ssrc-audio-level';

function localAddresses(): Set<string> {
  const addresses = new Set<string>(['127.0.0.1']);
  for (const list of Object.values(networkInterfaces())) for (const entry of list ?? []) addresses.add(entry.address);
  return addresses;
}

export function createPeer(): RTCPeerConnection {
  const local = localAddresses();
  return new RTCPeerConnection({
    codecs: {
      audio: [
        new RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2, payloadType: 111, parameters: 'minptime=10;useinbandfec=1' }),
      ],
      video: [
        new RTCRtpCodecParameters({
          mimeType: 'video/VP8',
          clockRate: 90000,
          payloadType: 96,
          rtcpFeedback: [{ type: 'nack' }, { type: 'nack', parameter: 'pli' }],
        }),
      ],
    },
    // A simulcast offer needs the stream-id extensions in the answer.
    headerExtensions: { audio: [useSdesMid(), useAudioLevelIndication()], video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId()] },
    iceUseIpv4: true,
    iceUseIpv6: false,
    iceUseTcp: false,
    // Sockets bound to the loopback address, and that address as the one host candidate.
    iceInterfaceAddresses: { udp4: '127.0.0.1' },
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceFilterStunResponse: (_message, address) => local.has(address[0]),
    iceFilterCandidatePair: (pair) => local.has(pair.remoteCandidate.host),
  });
}

/** Whether a candidate line (or candidate string) names the loopback address, the only one this server listens on. */
export function isLoopbackCandidate(candidate: string): boolean {
  return / 127\.0\.0\.1 \d+ typ /.test(candidate);
}

/** A description with only the loopback candidates. */
export function loopbackOnly(sdp: string): string {
  return sdp
    .split('\r\n')
    .filter((line) => !line.startsWith('a=candidate:') || isLoopbackCandidate(line))
    .join('\r\n');
}
