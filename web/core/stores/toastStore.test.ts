import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast, useToastStore } from './toastStore';

const messages = () => useToastStore.getState().toasts.map((entry) => entry.message);

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('toasts', () => {
  it('three toasts added within a second show together and leave one by one, each 4,000 ms after it came', () => {
    toast.info('one');
    vi.advanceTimersByTime(300);
    toast.success('two');
    vi.advanceTimersByTime(300);
    toast.error('three');
    expect(useToastStore.getState().toasts.map((entry) => entry.type)).toEqual(['info', 'success', 'error']);

    vi.advanceTimersByTime(3_399);
    expect(messages()).toEqual(['one', 'two', 'three']);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual(['two', 'three']);
    vi.advanceTimersByTime(300);
    expect(messages()).toEqual(['three']);
    vi.advanceTimersByTime(300);
    expect(messages()).toEqual([]);
  });

  it('a clicked toast goes at once; its own timer later removes nothing else', () => {
    const first = toast.info('clicked');
    toast.info('kept');
    useToastStore.getState().remove(first);
    expect(messages()).toEqual(['kept']);

    vi.advanceTimersByTime(3_999);
    expect(messages()).toEqual(['kept']);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual([]);
  });

  it('add defaults to info, keeps duplicates and gives every toast its own id', () => {
    const store = useToastStore.getState();
    const ids = [store.add('same'), store.add('same'), store.add('same')];
    expect(new Set(ids).size).toBe(3);
    expect(useToastStore.getState().toasts.every((entry) => entry.type === 'info' && /^[0-9a-z]+$/.test(entry.id))).toBe(true);
  });
});
