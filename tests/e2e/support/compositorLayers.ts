// The page's compositor layers as the engine holds them, with why each has one
// (the engine's own reason names: "Overlap", "OverflowScrolling", ...) and the
// element it starts at.
import type { CDPSession } from 'playwright-core';

export interface CompositedLayer {
  reasons: string[];
  /** `tag.class class` of the element the layer starts at; empty for the engine's own layers. */
  element: string;
  /** The element is the one `within` names or lies inside it. */
  inside: boolean;
}

interface LayerRecord {
  layerId: string;
  backendNodeId?: number;
}

export async function compositedLayers(cdp: CDPSession, within: string): Promise<CompositedLayer[]> {
  const tree = new Promise<LayerRecord[]>((resolve) => {
    const take = (event: { layers?: LayerRecord[] }) => {
      if (!event.layers) return;
      cdp.off('LayerTree.layerTreeDidChange', take);
      resolve(event.layers);
    };
    cdp.on('LayerTree.layerTreeDidChange', take);
  });
  await cdp.send('LayerTree.enable');
  try {
    const layers = await tree;
    return await Promise.all(
      layers.map(async ({ layerId, backendNodeId }) => {
        const { compositingReasonIds = [] } = await cdp.send('LayerTree.compositingReasons', { layerId });
        if (!backendNodeId) return { reasons: compositingReasonIds, element: '', inside: false };
        const { node } = await cdp.send('DOM.describeNode', { backendNodeId });
        const attributes = node.attributes ?? [];
        const classAt = attributes.indexOf('class');
        const { object } = await cdp.send('DOM.resolveNode', { backendNodeId });
        const { result } = await cdp.send('Runtime.callFunctionOn', {
          objectId: object.objectId,
          functionDeclaration: 'function (selector) { return this.closest(selector) != null; }',
          arguments: [{ value: within }],
          returnByValue: true,
        });
        return { reasons: compositingReasonIds, element: `${node.localName}.${classAt >= 0 ? attributes[classAt + 1] : ''}`, inside: result.value === true };
      }),
    );
  } finally {
    await cdp.send('LayerTree.disable');
  }
}
