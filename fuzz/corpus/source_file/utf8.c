/* 日本語のコメント：ﾃｽﾄ */
int walk(int depth)
{
	int local = depth * 10;	// 局所変数
	return local;
}
