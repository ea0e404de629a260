<?php
// A guest book page in the old style: HTML with PHP islands.
include_once("config.inc.php");
$db = mysql_connect($dbhost, $dbuser, $dbpass) or die("Cannot connect: " . mysql_error());
mysql_select_db($dbname, $db);

if (isset($_POST['name']) && $_POST['name'] != '') {
    $name = addslashes(trim($_POST['name']));
    $text = addslashes($_POST['text']);
    $sql = "INSERT INTO guestbook (name, text, posted) VALUES ('$name', '$text', NOW())";
    mysql_query($sql) or die('Query failed: ' . mysql_error());
    header("Location: {$_SERVER['PHP_SELF']}?done=1");
    exit;
}
$result = mysql_query("SELECT * FROM guestbook ORDER BY posted DESC LIMIT " . (int)$limit);
?>
<html>
<head>
<title><?php echo $title; ?> - Guest book</title>
<style type="text/css">
  body { font-family: Verdana; background: <?= $bgcolor ?>; }
  .entry { border-bottom: 1px dotted #999; }
</style>
<script language="JavaScript">
<!--
function check(form) {
    if (form.name.value == "") { alert('Please enter your name <?php echo $hint; ?>'); return false; }
    return true;
}
//-->
</script>
</head>
<body bgcolor="#FFFFFF" onload="document.forms[0].name.focus()">
<h1><?php print $title ?></h1>
<?php if (isset($_GET['done'])) { ?>
  <p class="thanks">Thank you, your entry was saved.</p>
<?php } ?>
<table width="100%" cellspacing=0>
<?php
$i = 0;
while ($row = mysql_fetch_array($result)) {
    $bg = ($i++ % 2) ? '#EEEEEE' : "#FFFFFF";
    ?>
  <tr bgcolor="<?php echo $bg ?>">
    <td><b><?= htmlspecialchars($row['name']) ?></b> wrote on <?= date('d.m.Y H:i', strtotime($row["posted"])) ?>:</td>
  </tr>
  <tr><td><?php echo nl2br(htmlspecialchars(stripslashes($row['text']))); /* keep line ends */ ?></td></tr>
<?php
}
# done with the rows
mysql_free_result($result);
?>
</table>
<form method="post" action="<?php echo $_SERVER['PHP_SELF']; ?>" onsubmit="return check(this)">
  Name: <input type="text" name="name" size=30 value="<?php echo @$_POST['name'] ?>"><br>
  <textarea name="text" rows="5" cols="40"></textarea><br>
  <input type="submit" value="Sign">
</form>
<?php
/**
 * Prints the footer.
 * @param string $year first year of the copyright
 * @return void
 */
function footer($year = 2003)
{
    $now = date("Y");
    echo <<<HTML
<p class="footer">&copy; $year-$now by {$GLOBALS['owner']}. Powered by PHP {${'version'}}</p>
HTML;
}
footer();
?>
</body>
</html>
