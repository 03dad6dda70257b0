// A live level meter of a microphone: its own capture, apart from the voice
// session's, shown as a ring and twenty bars. The input gain applies here too,
// so the meter shows what the gain does.
import { useEffect, useRef, useState } from 'react';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { isMeterBarLit, meterBarColor, meterBarCount, meterFftSize, meterRingScale, micLevelFromBins } from './micLevel';

interface MicTestMeterProps {
  /** Null: the system default. */
  deviceId: string | null;
  active: boolean;
}

const bars = Array.from({ length: meterBarCount }, (_, index) => index);

export function MicTestMeter({ deviceId, active }: MicTestMeterProps) {
  const [level, setLevel] = useState(0);
  const gainNode = useRef<GainNode | null>(null);

  useEffect(() => {
    // Switching off runs the cleanup below, which sets the level back to 0.
    if (!active) return;
    let cancelled = false;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    let frame: number | null = null;

    const start = async () => {
      try {
        const got = await navigator.mediaDevices.getUserMedia({ audio: deviceId ? { deviceId: { exact: deviceId } } : true });
        if (cancelled) {
          for (const track of got.getTracks()) track.stop();
          return;
        }
        stream = got;
        context = new AudioContext();
        // A context made after the await may start suspended; the test button's press lets it run.
        if (context.state !== 'running') void context.resume().catch(() => undefined);
        const source = context.createMediaStreamSource(got);
        const gain = context.createGain();
        gain.gain.value = useSettingsStore.getState().inputGain / 100;
        gainNode.current = gain;
        const analyser = context.createAnalyser();
        analyser.fftSize = meterFftSize;
        source.connect(gain);
        gain.connect(analyser);
        const bins = new Uint8Array(analyser.frequencyBinCount);
        const read = () => {
          if (cancelled) return;
          analyser.getByteFrequencyData(bins);
          setLevel(micLevelFromBins(bins));
          frame = requestAnimationFrame(read);
        };
        read();
      } catch {
        // a refused or missing microphone leaves the meter at 0
      }
    };
    void start();

    return () => {
      cancelled = true;
      if (frame !== null) cancelAnimationFrame(frame);
      if (stream) for (const track of stream.getTracks()) track.stop();
      if (context) void context.close().catch(() => undefined);
      gainNode.current = null;
      stream = null;
      context = null;
      setLevel(0);
    };
  }, [active, deviceId]);

  useEffect(
    () =>
      useSettingsStore.subscribe((state) => {
        if (gainNode.current) gainNode.current.gain.value = state.inputGain / 100;
      }),
    [],
  );

  return (
    <div className="mic-test-meter" data-level={Math.round(level)} style={{ display: 'flex', alignItems: 'center', gap: 8, height: 48, padding: '8px 0', boxSizing: 'content-box' }}>
      <div
        style={{
          position: 'relative',
          width: 42,
          height: 42,
          borderRadius: '50%',
          background: 'rgba(255,255,255,0.03)',
          border: '1px solid rgba(173, 198, 255, 0.12)',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          flexShrink: 0,
          overflow: 'hidden',
        }}
      >
        <span
          aria-hidden="true"
          style={{
            position: 'absolute',
            width: 34,
            height: 34,
            borderRadius: '50%',
            background: 'radial-gradient(circle, rgba(75, 142, 255, 0.92) 0%, rgba(75, 142, 255, 0.24) 55%, rgba(75, 142, 255, 0.02) 100%)',
            filter: 'blur(0.5px)',
            transition: 'transform 0.08s linear',
            transform: `scale(${meterRingScale(level)})`,
          }}
        />
        <span className="mic-test-meter-label" style={{ position: 'relative', color: '#edf2ff', fontSize: 10, fontWeight: 800, letterSpacing: 0.4 }}>
          {Math.round(level)}%
        </span>
      </div>
      {bars.map((index) => {
        const lit = isMeterBarLit(index, level);
        return (
          <span
            key={index}
            className={`mic-test-meter-bar${lit ? ' is-lit' : ''}`}
            style={{
              flex: 1,
              height: '100%',
              minWidth: 6,
              borderRadius: 999,
              boxShadow: 'inset 0 0 0 1px rgba(255,255,255,0.02)',
              background: meterBarColor(index, level),
              transition: `background ${lit ? '0.05s' : '0.2s'}`,
            }}
          />
        );
      })}
    </div>
  );
}
