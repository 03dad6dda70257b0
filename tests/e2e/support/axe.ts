// axe-core in the browser end-to-end tests: the engine is put into every page
// of a context before the page's own scripts, and a check runs the WCAG 2.1 A
// and AA rules over the whole document as it stands.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import type { BrowserContext, Page } from 'playwright-core';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export const wcag21Tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

/** Makes axe available in every page the context opens, reloads included. */
export async function installAxe(context: BrowserContext): Promise<void> {
  await context.addInitScript({ content: axeSource });
}

export interface AxeFinding {
  rule: string;
  impact: string;
  help: string;
  /** The elements, by selector, with axe's account of each. */
  nodes: Array<{ target: string; summary: string }>;
}

/** The violations of the page as it stands, rules left out by id. */
export async function axeViolations(page: Page, skipRules: string[] = []): Promise<AxeFinding[]> {
  return page.evaluate(
    async ({ tags, skip }) => {
      const axe = (window as unknown as { axe: typeof import('axe-core') }).axe;
      const rules = Object.fromEntries(skip.map((rule) => [rule, { enabled: false }]));
      const result = await axe.run(document, { runOnly: { type: 'tag', values: tags }, rules, resultTypes: ['violations'] });
      return result.violations.map((violation) => ({
        rule: violation.id,
        impact: violation.impact ?? 'none',
        help: violation.help,
        nodes: violation.nodes.map((node) => ({ target: node.target.join(' '), summary: node.failureSummary ?? '' })),
      }));
    },
    { tags: wcag21Tags, skip: skipRules },
  );
}

/** Serious and critical ones only: what a state must not have. */
export const blocking = (findings: AxeFinding[]) => findings.filter((finding) => finding.impact === 'serious' || finding.impact === 'critical');
