<?php
/**
 * Odd corners of the lexer.
 * @author Nobody <nobody@example.com>
 * @see http://example.com/doc?x=1
 */
declare(strict_types=1);

namespace Shop\Basket;

use InvalidArgumentException as Bad;

#[Attribute(Attribute::TARGET_CLASS)]
final class Line
{
    public const RATE = 0.19;
    private static int $count = 0;

    public function __construct(
        private readonly string $sku,
        private int $qty = 1,
        private ?float $price = null,
    ) {
        self::$count++;
    }

    /** @return string */
    public function label(): string
    {
        $parts = ["{$this->sku}", "x{$this->qty}", "\$" . number_format($this->price ?? 0.0, 2)];
        $simple = "Item $this->sku costs $parts[2] ({$parts[0]})";
        $nested = "Key {$parts['a']} and ${simple}";
        $escaped = 'It\'s a \\ backslash and a "quote"';
        $ex = "tab\there\nnewline \x41\101 \u{1F600} {$this->price}%";
        return $simple . $nested . $escaped . $ex;
    }

    public function totals(array $lines): array
    {
        $sum = 0;
        foreach ($lines as $i => $line) {
            $sum += $line->qty * $line->price; // running sum ?  not a close tag
            # hash comment with a # inside
            /* block comment with ?> inside stays a comment */
        }
        $big = 1_234_567 + 0x7FFF_FFFF + 0b1111_0000 + 0o17 + 017 + 1.5e3 + 2E-4 + .25 + 7.;
        $ops = $sum <=> $big ?: $sum ?? -1;
        $cast = (int) "12" + (float) '1.5' + (bool) $ops;
        $var = 'sum';
        $dyn = $$var;
        $fn = fn($x) => $x * self::RATE;
        $html = <<<HTML
            <div class="line">
                <span>{$this->sku}</span> $sum items
                ends here: HTML is not the end
            </div>
            HTML;
        $sql = <<<'SQL'
        SELECT * FROM lines WHERE sku = '$sku' -- no interpolation
        SQL;
        $shell = `ls -la {$var}`;
        return compact('sum', 'big', 'ops', 'cast', 'dyn', 'html', 'sql', 'shell', 'fn');
    }
}

/**/
/***/
/*
 * Not a doc comment.
 */
function helper(string ...$names): void
{
    static $seen = [];
    if (isset($seen[$names[0] ?? ''])) {
        throw new Bad(sprintf('%s seen %d times', $names[0], count($seen)));
    }
    echo match (true) {
        empty($names) => 'none',
        default => implode(', ', $names),
    }, PHP_EOL;
}
?>
<p>Inline HTML with <?= htmlspecialchars(helper('a')) ?> and <?php echo 'more'; ?>.</p>
<?php
// the file ends in PHP code
$last = array_map(static fn(int $n): int => $n ** 2, range(1, 10));
